#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The account link's texts that come from outside: the callback URL that the browser hands over,
// the Set-Cookie value of the exchange, and what the log may show of them.
class AccountLinkText
{
public:
    AccountLinkText() = delete;

    // The retrieval token of a corvane://auth callback, or the text that refuses the URL.
    struct CallbackCheck
    {
        std::optional<QString> retrievalToken;
        QString failure;
    };
    static CallbackCheck checkCallback(const QUrl &url);
    // The access token in the value of Set-Cookie (several headers joined by line breaks).
    static std::optional<QString> accessTokenFromSetCookie(const QByteArray &setCookie);
    // The text with the value of every item whose decoded name is retrievalToken masked, fit for the log.
    static QString maskedRetrievalToken(const QString &text);
};
