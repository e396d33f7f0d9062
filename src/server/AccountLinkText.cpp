#include "server/AccountLinkText.h"

#include <QList>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// The first retrievalToken item's value; an item written without "=" has none, "retrievalToken="
// has an empty one.
std::optional<QString> firstRetrievalToken(const QUrl &url)
{
    for (const QString &item : url.query(QUrl::FullyEncoded).split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        const QString name = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
        if (name != u"retrievalToken")
            continue;
        if (equals < 0)
            return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
    }
    return std::nullopt;
}

} // namespace

AccountLinkText::CallbackCheck AccountLinkText::checkCallback(const QUrl &url)
{
    if (url.scheme() != u"corvane")
        return {std::nullopt, QStringLiteral("Expected corvane:// URL")};
    const QUrlQuery query(url);
    if (!url.isValid() || url.host().isEmpty() || !url.hasQuery() || query.isEmpty())
        return {std::nullopt, QStringLiteral("Invalid URL or missing query param")};
    if (url.host() != u"auth")
        return {std::nullopt, QStringLiteral("Invalid host ") + url.host()};
    std::optional<QString> retrievalToken = firstRetrievalToken(url);
    if (!retrievalToken)
        return {std::nullopt, QStringLiteral("Missing retrievalToken query param")};
    return {std::move(retrievalToken), QString()};
}

std::optional<QString> AccountLinkText::accessTokenFromSetCookie(const QByteArray &setCookie)
{
    // Several Set-Cookie headers come joined by line breaks; the token never spans two of them.
    static const QRegularExpression tokenPattern(QStringLiteral("accessToken=([^;]+)"));
    for (const QByteArray &cookie : setCookie.split('\n')) {
        const QRegularExpressionMatch match = tokenPattern.match(QString::fromUtf8(cookie));
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

QString AccountLinkText::maskedRetrievalToken(const QString &text)
{
    // An item may begin after any "?" or "&", also inside another item's value, and its name
    // counts percent-decoded, as the exchange reads it: "retrieval%54oken" is one too.
    QList<std::pair<qsizetype, qsizetype>> values; // [start, end) of each value to mask, in order
    for (qsizetype start = 0; start < text.size(); ++start) {
        if (start > 0 && text[start - 1] != u'?' && text[start - 1] != u'&')
            continue;
        qsizetype equals = start;
        while (equals < text.size() && !QStringView(u"?&#=").contains(text[equals]))
            ++equals;
        if (equals >= text.size() || text[equals] != u'=')
            continue;
        if (!QUrl::fromPercentEncoding(text.sliced(start, equals - start).toUtf8()).endsWith(u"retrievalToken"))
            continue;
        qsizetype end = equals + 1;
        while (end < text.size() && text[end] != u'&' && text[end] != u'#')
            ++end;
        if (!values.isEmpty() && equals + 1 <= values.last().second)
            values.last().second = qMax(values.last().second, end); // inside the value before
        else
            values.append({equals + 1, end});
    }
    QString masked;
    qsizetype copied = 0;
    for (const auto &[start, end] : std::as_const(values)) {
        masked += QStringView(text).sliced(copied, start - copied);
        masked += QStringLiteral("<masked>");
        copied = end;
    }
    masked += QStringView(text).sliced(copied);
    return masked;
}
