/*
 * Exchanges the retrieval token of a callback URL for an access token and keeps that in the
 * keychain, where accessToken() reads it. The URL comes either from the browser, accepted only
 * while a link started by openLinkPage() is pending, or from the user defaults, which
 * linkAccount() and accessToken() look at first. Both ways go through authenticate(), which has
 * postAuth() do the exchange and reports the outcome. Dialogs that follow from a coroutine are run
 * later from the event loop.
 */
#include "server/Authentication.h"

#include "diagnostics/CorvaneUnauthenticatedError.h"
#include "diagnostics/Log.h"
#include "diagnostics/AlertPresenter.h"
#include "platform/storage/Keychain.h"
#include "platform/network/NetworkSession.h"
#include "base/PlatformService.h"
#include "platform/workspace/UrlOpener.h"
#include "platform/storage/UserDefaults.h"
#include "server/AccountLinkText.h"
#include "server/NetworkError.h"
#include "server/ReplyBody.h"
#include "server/ReplyPointer.h"
#include "settings/ServiceSettings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <atomic>

namespace {

const QString category = QStringLiteral("Authentication");

// Held in memory only, so a callback that arrives after a restart of the app counts as not asked
// for.
std::atomic<bool> browserLinkPending{false};

// Gives nullopt both when no user defaults are installed and when the key is not set; callers
// treat the two alike.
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

// Takes the URL by value because the coroutine may outlive the caller's variable. A failed
// exchange is reported and not thrown, so callers continue normally after it.
QCoro::Task<void> authenticate(QUrl url)
{
    const Outcome outcome = co_await Authentication::postAuth(url);
    if (!outcome.isSuccess()) {
        Log::report(QStringLiteral("handleCorvaneAuthURL(_:) failed to authenticate ") + outcome.failureText(), category,
                    true);
        co_return;
    }
    // Cleared only on success: after a failed exchange another callback from the same browser
    // login is still accepted.
    browserLinkPending = false;
    Log::info(QStringLiteral("Authentication successful"), category);
    // The modal dialog waits for the event loop, so whoever awaits this coroutine, such as
    // accessToken(), is not held up until the user closes it.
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
    // Strict mode refuses malformed text instead of repairing it: a value ending in a lone "%"
    // makes the URL invalid.
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid())
        co_await authenticate(url);
    else
        Log::report(QStringLiteral("CorvaneLinkURL is not a URL: ") + AccountLinkText::maskedRetrievalToken(text), category, true);
    // Reached after a success, a reported failure and an invalid text alike, so the next call does
    // not try the same link again.
    removePendingLinkUrl();
}

// Lets linkAccount(), which is no coroutine, start the exchange without waiting for it. The text
// is held by value, since the caller's copy is gone once this suspends.
QCoro::Task<void> runDetached(QString text)
{
    try {
        co_await usePendingLinkUrl(std::move(text));
    } catch (const std::exception &error) {
        // Nobody awaits this task, so an exception has to be logged here or it would go unnoticed.
        Log::error(QStringLiteral("linkAccount() failed: ") + describeError(error), category);
    }
}

// Opens the backend's "/link" page in the browser; its callback is awaited from then on.
void openLinkPage()
{
    const QString address = ServiceSettings::serverHost() + QStringLiteral("/link");
    const QUrl linkPage(address, QUrl::StrictMode);
    // A server host without a scheme gives "host/link", which is a valid relative URL, so validity
    // alone is not enough.
    if (!linkPage.isValid() || linkPage.scheme().isEmpty()) {
        Log::report(QStringLiteral("linkAccount() cannot open the link page: invalid url ") + address, category, true);
        return;
    }
    // Set before the browser opens, so that even an immediate callback finds the link pending.
    browserLinkPending = true;
    if (UrlOpener *opener = PlatformService<UrlOpener>::get())
        opener->openUrl(linkPage);
}

// The user may have followed a link from a web page or a message: say why nothing happened and
// offer the link that does connect the account.
void explainRefusedCallback()
{
    // Deferred so that handleCorvaneAuthURL() finishes before the modal dialog starts.
    QTimer::singleShot(0, qApp, [] {
        AlertPresenter *presenter = PlatformService<AlertPresenter>::get();
        if (!presenter)
            return;
        const int button = presenter->runModal(
            {QStringLiteral("This link was not started from Corvane"),
             QStringLiteral("Corvane accepts an account link only after you start it in Corvane, so this one was ignored "
                            "and nothing was connected. To connect your Corvane account, choose Connect account and sign "
                            "in on the page that opens in your browser."),
             {QStringLiteral("Connect account"), QStringLiteral("Cancel")},
             AlertContent::Style::Informational});
        // The result is the button's index in the list above: 0 is "Connect account", and anything
        // else leaves the state as it was.
        if (button == 0)
            openLinkPage();
    });
}

QString describeResponse(const QNetworkReply &reply)
{
    // The description goes to the crash reporter and the alert: cookie values stay out of it.
    static const QRegularExpression cookieValue(QStringLiteral("=[^;\n]*"));
    QStringList headers;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        QString text = QString::fromUtf8(value);
        // Header names ignore case. Attributes are masked along with the cookie: "a=1; Path=/"
        // becomes "a=<masked>; Path=<masked>".
        if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            text.replace(cookieValue, QStringLiteral("=<masked>"));
        headers.append(QString::fromUtf8(name) + QStringLiteral(": ") + text);
    }
    // The query is cut off because it carries the retrieval token. A reply without a status code
    // shows 0.
    return QStringLiteral("<HTTPURLResponse> { URL: ") + reply.url().adjusted(QUrl::RemoveQuery).toString()
           + QStringLiteral(" } { Status Code: ")
           + QString::number(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
           + QStringLiteral(", Headers { ") + headers.join(QStringLiteral(", ")) + QStringLiteral(" } }");
}

} // namespace

void Authentication::linkAccount()
{
    // A link URL in the user defaults takes precedence: it needs neither the dialog nor a browser.
    if (const std::optional<QString> linkUrl = pendingLinkUrl()) {
        Log::info(QStringLiteral("Authenticating using CorvaneLinkURL: ") + AccountLinkText::maskedRetrievalToken(*linkUrl), category);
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
    if (button == 0)
        openLinkPage();
}

QCoro::Task<void> Authentication::handleCorvaneAuthURL(QUrl url)
{
    // Checked before the URL is examined, so an unrequested callback sends nothing to the server.
    if (!browserLinkPending) {
        Log::report(QStringLiteral("handleCorvaneAuthURL(_:) ignored a callback that no account link of this app asked for: ")
                        + AccountLinkText::maskedRetrievalToken(url.toString()),
                    category, false);
        explainRefusedCallback();
        co_return;
    }
    co_await authenticate(std::move(url));
}

QCoro::Task<QString> Authentication::accessToken()
{
    // Awaited before the keychain is read, so a token gained from the link is returned by this
    // same call. If the exchange fails, a token stored earlier is still used.
    if (const std::optional<QString> linkUrl = pendingLinkUrl())
        co_await usePendingLinkUrl(*linkUrl);

    std::optional<QString> token;
    if (Keychain *store = keychain())
        token = co_await store->readString(accessTokenKey);
    // A missing keychain and a missing token end in the same exception.
    if (!token)
        throw CorvaneUnauthenticatedError();
    co_return *token;
}

// Each step returns its own failure text and stops there; success is returned only after the token
// has been written to the keychain.
QCoro::Task<Outcome> Authentication::postAuth(QUrl url)
{
    const AccountLinkText::CallbackCheck callback = AccountLinkText::checkCallback(url);
    if (!callback.retrievalToken)
        co_return Outcome::failure(callback.failure);
    const QString base = ServiceSettings::serverHost();
    const std::optional<QString> &retrievalToken = callback.retrievalToken;

    // The callback check returned the token decoded, so it must be encoded again: "a+b&c" goes out
    // as "a%2Bb%26c". Left plain, the "&" would end the parameter.
    const QString address = base + QStringLiteral("/api/auth?retrievalToken=")
                            + QString::fromLatin1(QUrl::toPercentEncoding(*retrievalToken));
    const QUrl authUrl(address, QUrl::StrictMode);
    // The configured server address must contain both scheme and host; without them the request
    // would have no destination.
    if (!authUrl.isValid() || authUrl.scheme().isEmpty() || authUrl.host().isEmpty())
        co_return Outcome::failure(QStringLiteral("Invalid url ") + AccountLinkText::maskedRetrievalToken(address));

    NetworkSession *session = PlatformService<NetworkSession>::get();
    if (!session)
        co_return Outcome::failure(QStringLiteral("Failed to POST to /api/auth No network session is installed"));
    QNetworkRequest request(authUrl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setTransferTimeout(session->requestTimeout());
    // The retrieval token and the key go to the configured server only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("x-api-key", ServiceSettings::apiKey().toUtf8());
    request.setRawHeader("content-type", "application/json");

    // The body is empty because the token travels in the query. The reply has to live past the
    // read below, since its status and headers are examined afterwards.
    const ReplyPointer reply(session->manager().post(request, QByteArray()));
    ReplyBody::boundReadBuffer(*reply);
    QByteArray body;
    QString readFailure;
    try {
        body = co_await ReplyBody::read(reply.get(), QStringLiteral("POST /api/auth"));
    } catch (const std::exception &error) {
        readFailure = describeError(error);
    }
    if (!readFailure.isEmpty())
        co_return Outcome::failure(readFailure);

    // The order of the checks matters: a transport failure is named by its cause first, then a
    // missing status shows that no HTTP response came, and only then does the code itself count.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The request's address holds the retrieval token, and Qt's texts may quote it.
    if (NetworkError::isTransportFailure(*reply))
        co_return Outcome::failure(QStringLiteral("Failed to POST to /api/auth ")
                                   + AccountLinkText::maskedRetrievalToken(NetworkError::causeOf(*reply)));
    if (!status.isValid())
        co_return Outcome::failure(QStringLiteral("Expected HTTPURLResponse from POST /api/auth"));
    // Other success codes are refused too, and so is a redirect such as 302, which the manual
    // policy leaves unfollowed.
    if (status.toInt() != 200)
        co_return Outcome::failure(QStringLiteral("Expected 200 response code from POST /api/auth, received ")
                                   + QString::number(status.toInt()));
    // The access token is taken from the cookie alone; the body plays no part in it.
    if (!reply->hasRawHeader("Set-Cookie"))
        co_return Outcome::failure(QStringLiteral("Expected Set-Cookie in response from POST /api/auth, got ")
                                   + describeResponse(*reply));

    const std::optional<QString> accessToken = AccountLinkText::accessTokenFromSetCookie(reply->rawHeader("Set-Cookie"));
    if (!accessToken) {
        // Only the body's size is given, so its content stays out of the failure text.
        co_return Outcome::failure(QStringLiteral("Failed to find accessToken for authentication data=")
                                   + QString::number(body.size()) + QStringLiteral(" bytes response=")
                                   + describeResponse(*reply));
    }

    Keychain *store = keychain();
    if (!store)
        co_return Outcome::failure(QStringLiteral("No keychain to store the access token in"));
    QString storeFailure;
    try {
        // Written under the key that accessToken() reads and deleteAccessToken() removes.
        co_await store->writeString(Authentication::accessTokenKey, *accessToken);
    } catch (const std::exception &error) {
        storeFailure = describeError(error);
    }
    // Reporting the link as made while the token is not stored would leave the user unlinked.
    if (!storeFailure.isEmpty())
        co_return Outcome::failure(storeFailure);
    co_return Outcome::success();
}

// Does nothing when no keychain is installed. A link URL waiting in the user defaults is not
// touched, so the next accessToken() call would still use it.
QCoro::Task<void> Authentication::deleteAccessToken()
{
    if (Keychain *store = keychain())
        co_await store->remove(accessTokenKey);
}

// True from the moment the link page is about to open until an exchange succeeds, including one
// that came from the user defaults.
bool Authentication::isBrowserLinkPending()
{
    return browserLinkPending;
}
