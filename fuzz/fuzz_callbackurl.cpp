// Any text as the callback URL: the checks before the exchange never fail but with one of their
// texts, the token sent is the token read, and masking leaves no token that the exchange would use.
#include "server/AccountLinkText.h"

#include <QUrl>

#include <cstdlib>

namespace {

const QString maskedValue = QStringLiteral("<masked>");

// The token that the exchange would take from the text, if any.
std::optional<QString> usableToken(const QString &text)
{
    return AccountLinkText::checkCallback(QUrl(text)).retrievalToken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const AccountLinkText::CallbackCheck check = AccountLinkText::checkCallback(QUrl(text));
    if (check.retrievalToken.has_value() == !check.failure.isEmpty())
        std::abort();
    if (!check.retrievalToken) {
        static const QStringList failures{QStringLiteral("Expected corvane:// URL"),
                                          QStringLiteral("Invalid URL or missing query param"),
                                          QStringLiteral("Missing retrievalToken query param")};
        if (!failures.contains(check.failure) && !check.failure.startsWith(u"Invalid host "))
            std::abort();
        return 0;
    }

    // The token goes out percent-encoded and must arrive as it was read.
    const QString sent = QStringLiteral("corvane://auth?retrievalToken=")
                         + QString::fromLatin1(QUrl::toPercentEncoding(*check.retrievalToken));
    if (usableToken(sent) != check.retrievalToken)
        std::abort();

    // What the log shows of the callback, as typed or as parsed, holds no usable token.
    for (const QString &shown : {text, QUrl(text).toString(), QUrl(text).toString(QUrl::FullyEncoded)}) {
        const std::optional<QString> left = usableToken(AccountLinkText::maskedRetrievalToken(shown));
        if (left && *left != maskedValue)
            std::abort();
    }
    return 0;
}
