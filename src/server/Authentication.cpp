#include "server/Authentication.h"

#include "diagnostics/CorvaneUnauthenticatedError.h"
#include "diagnostics/Log.h"
#include "diagnostics/AlertPresenter.h"
#include "platform/storage/Keychain.h"
#include "platform/network/NetworkSession.h"
#include "base/PlatformService.h"
#include "platform/workspace/UrlOpener.h"
#include "platform/storage/UserDefaults.h"
#include "server/NetworkError.h"
#include "server/ReplyPointer.h"
#include "settings/ServiceSettings.h"

#include <QCoro/QCoroSignal>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <atomic>

namespace {

const QString category = QStringLiteral("Authentication");

std::atomic<bool> browserLinkPending{false};

std::optional<QString> pendingLinkUrl()
{
    const UserDefaults *defaults = PlatformService<UserDefaults>::get();
    return defaults ? defaults->string(Authentication::linkUrlKey) : std::nullopt;
}

void removePendingLinkUrl()
{
    if (UserDefaults *defaults = PlatformService<UserDefaults>::get())
        defaults->remove(Authentication::linkUrlKey);
}

Keychain *keychain()
{
    return PlatformService<Keychain>::get();
}

QCoro::Task<void> authenticate(QUrl url)
{
    const Outcome outcome = co_await Authentication::postAuth(url);
    if (!outcome.isSuccess()) {
        Log::report(QStringLiteral("handleCorvaneAuthURL(_:) failed to authenticate ") + outcome.failureText(), category,
                    true);
        co_return;
    }
    browserLinkPending = false;
    Log::info(QStringLiteral("Authentication successful"), category);
    QTimer::singleShot(0, qApp, [] {
        if (AlertPresenter *presenter = PlatformService<AlertPresenter>::get()) {
            presenter->runModal({QStringLiteral("Account linked successfully"),
                                 QStringLiteral("Your Corvane account has been successfully linked"),
                                 {QStringLiteral("OK")},
                                 AlertContent::Style::Informational});
        }
    });
}

// A link URL placed in the user defaults from outside: trusted as the user's own, used once.
QCoro::Task<void> usePendingLinkUrl(QString text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid())
        co_await authenticate(url);
    else
        Log::report(QStringLiteral("CorvaneLinkURL is not a URL: ") + Authentication::maskedRetrievalToken(text), category, true);
    removePendingLinkUrl();
}

QCoro::Task<void> runDetached(QString text)
{
    try {
        co_await usePendingLinkUrl(std::move(text));
    } catch (const std::exception &error) {
        Log::error(QStringLiteral("linkAccount() failed: ") + describeError(error), category);
    }
}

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

QString describeResponse(const QNetworkReply &reply)
{
    // The description goes to the crash reporter and the alert: cookie values stay out of it.
    static const QRegularExpression cookieValue(QStringLiteral("=[^;\n]*"));
    QStringList headers;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        QString text = QString::fromUtf8(value);
        if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            text.replace(cookieValue, QStringLiteral("=<masked>"));
        headers.append(QString::fromUtf8(name) + QStringLiteral(": ") + text);
    }
    return QStringLiteral("<HTTPURLResponse> { URL: ") + reply.url().adjusted(QUrl::RemoveQuery).toString()
           + QStringLiteral(" } { Status Code: ")
           + QString::number(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
           + QStringLiteral(", Headers { ") + headers.join(QStringLiteral(", ")) + QStringLiteral(" } }");
}

} // namespace

void Authentication::linkAccount()
{
    if (const std::optional<QString> linkUrl = pendingLinkUrl()) {
        Log::info(QStringLiteral("Authenticating using CorvaneLinkURL: ") + maskedRetrievalToken(*linkUrl), category);
        runDetached(*linkUrl);
        return;
    }

    AlertPresenter *presenter = PlatformService<AlertPresenter>::get();
    if (!presenter)
        return;
    const int button = presenter->runModal({QStringLiteral("Connect your Corvane account"),
                                            QStringLiteral("Sign in or create a Corvane account and connect it to this app to continue"),
                                            {QStringLiteral("Connect account")},
                                            AlertContent::Style::Informational});
    if (button != 0)
        return;
    const QString address = ServiceSettings::serverHost() + QStringLiteral("/link");
    const QUrl linkPage(address, QUrl::StrictMode);
    if (!linkPage.isValid() || linkPage.scheme().isEmpty()) {
        Log::report(QStringLiteral("linkAccount() cannot open the link page: invalid url ") + address, category, true);
        return;
    }
    browserLinkPending = true;
    if (UrlOpener *opener = PlatformService<UrlOpener>::get())
        opener->openUrl(linkPage);
}

QCoro::Task<void> Authentication::handleCorvaneAuthURL(QUrl url)
{
    if (!browserLinkPending) {
        Log::report(QStringLiteral("handleCorvaneAuthURL(_:) ignored a callback that no account link of this app asked for: ")
                        + maskedRetrievalToken(url.toString()),
                    category, false);
        co_return;
    }
    co_await authenticate(std::move(url));
}

QCoro::Task<QString> Authentication::accessToken()
{
    if (const std::optional<QString> linkUrl = pendingLinkUrl())
        co_await usePendingLinkUrl(*linkUrl);

    std::optional<QString> token;
    if (Keychain *store = keychain())
        token = co_await store->readString(accessTokenKey);
    if (!token)
        throw CorvaneUnauthenticatedError();
    co_return *token;
}

QCoro::Task<Outcome> Authentication::postAuth(QUrl url)
{
    if (url.scheme() != u"corvane")
        co_return Outcome::failure(QStringLiteral("Expected corvane:// URL"));
    const QUrlQuery query(url);
    if (!url.isValid() || url.host().isEmpty() || !url.hasQuery() || query.isEmpty())
        co_return Outcome::failure(QStringLiteral("Invalid URL or missing query param"));
    if (url.host() != u"auth")
        co_return Outcome::failure(QStringLiteral("Invalid host ") + url.host());

    const QString base = ServiceSettings::serverHost();
    const std::optional<QString> retrievalToken = firstRetrievalToken(url);
    if (!retrievalToken)
        co_return Outcome::failure(QStringLiteral("Missing retrievalToken query param"));

    const QString address = base + QStringLiteral("/api/auth?retrievalToken=")
                            + QString::fromLatin1(QUrl::toPercentEncoding(*retrievalToken));
    const QUrl authUrl(address, QUrl::StrictMode);
    if (!authUrl.isValid() || authUrl.scheme().isEmpty() || authUrl.host().isEmpty())
        co_return Outcome::failure(QStringLiteral("Invalid url ") + Authentication::maskedRetrievalToken(address));

    NetworkSession *session = PlatformService<NetworkSession>::get();
    if (!session)
        co_return Outcome::failure(QStringLiteral("Failed to POST to /api/auth No network session is installed"));
    QNetworkRequest request(authUrl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setTransferTimeout(session->requestTimeout());
    request.setRawHeader("x-api-key", ServiceSettings::apiKey().toUtf8());
    request.setRawHeader("content-type", "application/json");

    const ReplyPointer reply(session->manager().post(request, QByteArray()));
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The request's address holds the retrieval token, and Qt's texts may quote it.
    if (NetworkError::isTransportFailure(*reply))
        co_return Outcome::failure(QStringLiteral("Failed to POST to /api/auth ")
                                   + Authentication::maskedRetrievalToken(NetworkError::causeOf(*reply)));
    if (!status.isValid())
        co_return Outcome::failure(QStringLiteral("Expected HTTPURLResponse from POST /api/auth"));
    if (status.toInt() != 200)
        co_return Outcome::failure(QStringLiteral("Expected 200 response code from POST /api/auth, received ")
                                   + QString::number(status.toInt()));
    if (!reply->hasRawHeader("Set-Cookie"))
        co_return Outcome::failure(QStringLiteral("Expected Set-Cookie in response from POST /api/auth, got ")
                                   + describeResponse(*reply));

    // Several Set-Cookie headers come joined by line breaks; the token never spans two of them.
    static const QRegularExpression tokenPattern(QStringLiteral("accessToken=([^;]+)"));
    std::optional<QString> accessToken;
    for (const QByteArray &cookie : reply->rawHeader("Set-Cookie").split('\n')) {
        const QRegularExpressionMatch match = tokenPattern.match(QString::fromUtf8(cookie));
        if (match.hasMatch()) {
            accessToken = match.captured(1);
            break;
        }
    }
    if (!accessToken) {
        co_return Outcome::failure(QStringLiteral("Failed to find accessToken for authentication data=")
                                   + QString::number(reply->readAll().size()) + QStringLiteral(" bytes response=")
                                   + describeResponse(*reply));
    }

    Keychain *store = keychain();
    if (!store)
        co_return Outcome::failure(QStringLiteral("No keychain to store the access token in"));
    QString storeFailure;
    try {
        co_await store->writeString(Authentication::accessTokenKey, *accessToken);
    } catch (const std::exception &error) {
        storeFailure = describeError(error);
    }
    // Reporting the link as made while the token is not stored would leave the user unlinked.
    if (!storeFailure.isEmpty())
        co_return Outcome::failure(storeFailure);
    co_return Outcome::success();
}

QCoro::Task<void> Authentication::deleteAccessToken()
{
    if (Keychain *store = keychain())
        co_await store->remove(accessTokenKey);
}

QString Authentication::maskedRetrievalToken(const QString &text)
{
    // Names are compared percent-decoded, as the exchange reads them: "retrieval%54oken" counts.
    static const QRegularExpression item(QStringLiteral("([^?&#=]+)=([^&#]*)"));
    QString masked;
    qsizetype copied = 0;
    for (QRegularExpressionMatchIterator items = item.globalMatch(text); items.hasNext();) {
        const QRegularExpressionMatch match = items.next();
        if (!QUrl::fromPercentEncoding(match.captured(1).toUtf8()).endsWith(u"retrievalToken"))
            continue;
        masked += QStringView(text).sliced(copied, match.capturedStart(2) - copied);
        masked += QStringLiteral("<masked>");
        copied = match.capturedEnd(2);
    }
    masked += QStringView(text).sliced(copied);
    return masked;
}

bool Authentication::isBrowserLinkPending()
{
    return browserLinkPending;
}
