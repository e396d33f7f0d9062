#pragma once

#include "server/Outcome.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

// The account link: the prompt that opens the backend's "/link" page, the corvane://auth callback,
// the exchange of its retrieval token for the access token, and the token in the keychain.
class Authentication
{
public:
    Authentication() = delete;

    static inline const QString accessTokenKey = QStringLiteral("CorvaneAccessToken");
    static inline const QString linkUrlKey = QStringLiteral("CorvaneLinkURL");

    // Uses a pending CorvaneLinkURL when there is one, otherwise asks the user to connect the
    // account in the browser. Call on the GUI thread.
    static void linkAccount();
    // A callback URL from the desktop. Accepted only while a link that this process opened in the
    // browser is pending, so that a web page cannot link the app to an account of its choosing; any
    // other is reported, ignored, and explained to the user in an alert that offers the real link.
    static QCoro::Task<void> handleCorvaneAuthURL(QUrl url);
    // Throws CorvaneUnauthenticatedError when no token is stored. Runs a pending CorvaneLinkURL first.
    static QCoro::Task<QString> accessToken();
    // Exchanges the callback's retrieval token and stores the access token.
    static QCoro::Task<Outcome> postAuth(QUrl url);
    // What the chat flow does when the backend refuses the token.
    static QCoro::Task<void> deleteAccessToken();

    // Whether a link opened in the browser is waiting for its callback.
    static bool isBrowserLinkPending();
};
