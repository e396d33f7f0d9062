#include "app/AppDelegate.h"

#include "BuildConfig.h"
#include "activity/ActivityRecorder.h"
#include "app/AppState.h"
#include "app/PermissionHelpers.h"
#include "app/PermissionsWindowController.h"
#include "base/PlatformService.h"
#include "concurrency/DetachedTask.h"
#include "diagnostics/AlertPresenter.h"
#include "diagnostics/CrashReporter.h"
#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"
#include "platform/desktop/LoginItem.h"
#include "platform/desktop/Notifications.h"
#include "platform/network/NetworkSession.h"
#include "platform/storage/Keychain.h"
#include "server/Authentication.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int chatToggleDelayMilliseconds = 1000;

QString keychainReadFailureText(const QString &failure)
{
    return QStringLiteral("Corvane could not read your saved sign-in from the keychain, so it starts as if no account "
                          "were connected. Make sure a keyring service is running and unlocked, then connect your "
                          "account again. (") + failure + u')';
}

} // namespace

AppDelegate::AppDelegate(QQmlEngine &engine, Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_permissionsWindowController(new PermissionsWindowController(engine, this))
{
    if (!m_services.appState)
        m_services.appState = &AppState::shared();
    if (!m_services.activityRecorder)
        m_services.activityRecorder = &ActivityRecorder::shared();
    if (!m_services.hasAllPermissions)
        m_services.hasAllPermissions = &PermissionHelpers::hasAllPermissions;
    if (!m_services.linkAccount)
        m_services.linkAccount = &Authentication::linkAccount;
    if (!m_services.handleCorvaneAuthURL)
        m_services.handleCorvaneAuthURL = &Authentication::handleCorvaneAuthURL;
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::showPermissionsWindow()
{
    m_permissionsWindowController->showPermissionsWindow();
}

QCoro::Task<bool> AppDelegate::applicationDidFinishLaunching()
{
    // The answer is not awaited. The desktop has no remote notifications to register for once it
    // is granted, so a granted answer needs nothing more.
    if (Notifications *notifications = PlatformService<Notifications>::get()) {
        notifications->requestAuthorization([](bool granted) {
            if (!granted)
                Log::error(QStringLiteral("applicationDidFinishLaunching(_:) notification authorization not granted"), loggerCategory);
        });
    }

    if (!checkApplicationsFolder())
        co_return false;

    std::optional<QString> accessToken;
    std::optional<QString> keychainFailure;
    if (Keychain *keychain = PlatformService<Keychain>::get()) {
        try {
            accessToken = co_await keychain->readString(Authentication::accessTokenKey);
        } catch (const std::exception &error) {
            keychainFailure = describeError(error);
        }
    }
    // A keychain that cannot be read must not stop the launch: without the token Corvane works as
    // when none is stored, and the user learns why it asks to connect again.
    if (keychainFailure)
        Log::report(keychainReadFailureText(*keychainFailure), loggerCategory, true);
    if (!accessToken)
        m_services.linkAccount();

    if (Notifications *notifications = PlatformService<Notifications>::get()) {
        notifications->setResponseHandler([](const QString &notification) {
            Log::info(QStringLiteral("userNotificationCenter(_:didReceive:withCompletionHandler:) received notification ")
                          + notification,
                      loggerCategory);
        });
    }

    if (!m_services.hasAllPermissions())
        m_permissionsWindowController->showPermissionsWindow();

    if (LoginItem *loginItem = PlatformService<LoginItem>::get(); loginItem && loginItem->status() == LoginItem::Status::notRegistered) {
        try {
            loginItem->registerItem();
        } catch (const std::exception &) {
            // Not worth the user's attention: the settings window shows the item's state.
        }
    }

    m_services.activityRecorder->start();

    if (CrashReporter *crashReporter = PlatformService<CrashReporter>::get())
        crashReporter->start();

    QTimer::singleShot(chatToggleDelayMilliseconds, m_services.appState, &AppState::requestToggleChat);

    if (NetworkSession *session = PlatformService<NetworkSession>::get())
        session->clearCache();
    co_return true;
}

bool AppDelegate::isInstalledIn(const QString &executablePath, const QString &binFolder)
{
    return executablePath.startsWith(binFolder);
}

QString AppDelegate::installBinFolder() const
{
    return m_services.installBinFolder.isEmpty() ? QString::fromUtf8(BuildConfig::installBinFolder) : m_services.installBinFolder;
}

bool AppDelegate::checkApplicationsFolder()
{
    for (const QString &variable : installCheckSkipVariables) {
        if (qEnvironmentVariableIsSet(variable.toUtf8().constData()))
            return true;
    }
    const QString folder = installBinFolder();
    if (isInstalledIn(QCoreApplication::applicationFilePath(), folder))
        return true;
    // Quit is the alert's only way out: closing it any other way ends the launch as well.
    if (AlertPresenter *presenter = PlatformService<AlertPresenter>::get()) {
        presenter->runModal({QStringLiteral("Move to ") + folder + QStringLiteral(" folder"),
                             QStringLiteral("Corvane must be run from the ") + folder
                                 + QStringLiteral(" folder. Please move Corvane to the ") + folder
                                 + QStringLiteral(" folder and relaunch to continue."),
                             {QStringLiteral("Quit")},
                             AlertContent::Style::Critical});
    }
    return false;
}

void AppDelegate::openUrls(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (url.scheme() == u"corvane")
            m_pendingUrls.push_back(url);
    }
    if (m_isHandlingUrls)
        return;
    m_isHandlingUrls = true;
    startDetachedTaskOnMainThread([self = QPointer<AppDelegate>(this)]() -> QCoro::Task<void> {
        if (self)
            co_await self->handleQueuedUrls();
    }, loggerCategory);
}

QCoro::Task<void> AppDelegate::handleQueuedUrls()
{
    QPointer<AppDelegate> self(this);
    while (self && !m_pendingUrls.empty()) {
        const QUrl url = m_pendingUrls.front();
        m_pendingUrls.pop_front();
        try {
            co_await m_services.handleCorvaneAuthURL(url);
        } catch (const std::exception &error) {
            Log::error(QStringLiteral("application(_:open:) failed to handle a URL: ") + QString::fromUtf8(error.what()),
                       loggerCategory);
        }
    }
    if (!self)
        co_return;
    m_isHandlingUrls = false;
    emit urlsHandled();
}
