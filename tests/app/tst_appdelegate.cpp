/*
 * Runs the application delegate's launch against fake platform services and checks what it did, in
 * which order, and whether it went on after a failure. Before each test the fakes are made anew
 * and installed, while the engine, the counters and the activity recorder last for the whole run.
 * The delegate reaches the test through a set of callbacks that append their names to an event
 * list, which is how the order of the launch steps becomes visible. Tests that need a full launch
 * set XPC_SERVICE_NAME, which skips the check of the install folder. The chat is requested about a
 * second after the launch, so tests that look at it wait for the counter's signal.
 */
#include "AwaitTask.h"
#include "activity/ActivityRecorder.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/PermissionsWindowController.h"
#include "base/PlatformService.h"
#include "diagnostics/AlertPresenter.h"
#include "diagnostics/CrashReporter.h"
#include "platform/desktop/fake/FakeLoginItem.h"
#include "platform/desktop/fake/FakeNotifications.h"
#include "platform/network/NetworkSession.h"
#include "platform/reporting/fake/FakeAlertPresenter.h"
#include "platform/reporting/fake/FakeCrashReporter.h"
#include "platform/screen/fake/FakeShareableContent.h"
#include "platform/storage/fake/FakeKeychain.h"
#include "platform/storage/linux/SecretServiceKeychain.h"
#include "platform/workspace/fake/FakeWorkspace.h"
#include "server/Authentication.h"

#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>

// Lets the status be used as a column type in the data table of the login item test.
Q_DECLARE_METATYPE(LoginItem::Status)
Q_IMPORT_QML_PLUGIN(Corvane_CorePlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)

namespace {

// Supplies a real network manager but only counts the requests to clear the cache, so a test can
// tell that the launch cleared it exactly once.
class CountingNetworkSession final : public NetworkSession
{
public:
    QNetworkAccessManager &manager() override { return m_manager; }
    int requestTimeout() const override { return 60000; }
    void clearCache() override { ++clearCount; }

    int clearCount = 0;

private:
    QNetworkAccessManager m_manager;
};

// Sets or removes an environment variable for one test.
class EnvironmentVariable
{
public:
    // The old value is read in the initialiser list, before the body changes the variable. The
    // name is kept as a pointer, so it must outlive the object, as a string literal does.
    EnvironmentVariable(const char *name, std::optional<QByteArray> value) : m_name(name), m_previous(qgetenv(name))
    {
        // An empty value and an unset variable both read as an empty byte array, so this flag is
        // needed to restore the right one of the two.
        m_wasSet = qEnvironmentVariableIsSet(name);
        // No value means the variable is removed, while an empty value sets it to an empty string.
        // The install check treats these two differently.
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~EnvironmentVariable() { m_wasSet ? qputenv(m_name, m_previous) : qunsetenv(m_name); }

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_wasSet = false;
};

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private slots:
    // The engine looks for the QML modules in the resources, where the plugins imported above
    // place them. This has to be set before the first window is loaded.
    void initTestCase() { m_engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

    void init()
    {
        // New fakes start with no alerts, tokens, registrations or captured messages, so the exact
        // counts in a test concern that test alone.
        m_alerts = std::make_unique<FakeAlertPresenter>();
        m_keychain = std::make_unique<FakeKeychain>();
        m_loginItem = std::make_unique<FakeLoginItem>();
        m_notifications = std::make_unique<FakeNotifications>();
        m_crashReporter = std::make_unique<FakeCrashReporter>();
        m_network = std::make_unique<CountingNetworkSession>();
        // The installations of the previous test are dropped before the new ones are made, so only
        // one set is held at a time.
        m_installations.clear();
        m_installations.push_back(std::make_shared<PlatformService<AlertPresenter>::Installation>(m_alerts.get()));
        m_installations.push_back(std::make_shared<PlatformService<Keychain>::Installation>(m_keychain.get()));
        m_installations.push_back(std::make_shared<PlatformService<LoginItem>::Installation>(m_loginItem.get()));
        m_installations.push_back(std::make_shared<PlatformService<Notifications>::Installation>(m_notifications.get()));
        m_installations.push_back(std::make_shared<PlatformService<CrashReporter>::Installation>(m_crashReporter.get()));
        m_installations.push_back(std::make_shared<PlatformService<NetworkSession>::Installation>(m_network.get()));
        m_installations.push_back(std::make_shared<PlatformService<ShareableContent>::Installation>(&m_content));
        m_installations.push_back(std::make_shared<PlatformService<Workspace>::Installation>(&m_workspace));
        m_events.clear();
        // Permissions are granted unless a test says otherwise, and the flag is reset here because
        // some tests clear it.
        m_hasAllPermissions = true;
    }

    void isInstalledIn_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<bool>("installed");
        QTest::newRow("in the bin folder") << QStringLiteral("/usr/local/bin/corvane") << true;
        QTest::newRow("in the user's bin folder") << QStringLiteral("/home/user/.local/bin/corvane") << false;
        QTest::newRow("a folder whose name begins like it") << QStringLiteral("/usr/local/binOld/corvane") << true;
        QTest::newRow("in the build tree") << QStringLiteral("/home/user/corvane/build/src/corvane") << false;
    }

    void isInstalledIn()
    {
        QFETCH(QString, executable);
        QFETCH(bool, installed);
        QCOMPARE(AppDelegate::isInstalledIn(executable, QStringLiteral("/usr/local/bin")), installed);
    }

    void installCheck_data()
    {
        QTest::addColumn<QByteArray>("skipVariable");
        QTest::addColumn<bool>("insideFolder");
        QTest::addColumn<bool>("alerted");
        QTest::newRow("outside, nothing set") << QByteArray() << false << true;
        // The variable is present but empty, and that already skips the check: its presence
        // counts, not its content.
        QTest::newRow("outside, XPC_SERVICE_NAME empty") << QByteArray("XPC_SERVICE_NAME") << false << false;
        QTest::newRow("outside, XCInjectBundleInto") << QByteArray("XCInjectBundleInto") << false << false;
        QTest::newRow("inside") << QByteArray() << true << false;
    }

    void installCheck()
    {
        QFETCH(QByteArray, skipVariable);
        QFETCH(bool, insideFolder);
        QFETCH(bool, alerted);
        // Both variables are controlled in every row, the unused one by removing it. Otherwise a
        // value inherited from the environment of the test run could skip the check and hide the
        // alert.
        EnvironmentVariable xpc("XPC_SERVICE_NAME", skipVariable == "XPC_SERVICE_NAME" ? std::optional<QByteArray>("") : std::nullopt);
        EnvironmentVariable inject("XCInjectBundleInto",
                                   skipVariable == "XCInjectBundleInto" ? std::optional<QByteArray>("1") : std::nullopt);
        // The folder of the running test executable serves as the install folder for the inside
        // case, so the check passes without installing anything.
        const QString folder = insideFolder ? QCoreApplication::applicationDirPath() : QStringLiteral("/opt/corvane/bin");
        AppDelegate delegate(m_engine, services(folder));

        // The result is true when the launch may go on, which covers both a correct folder and a
        // skipped check. Only the row with neither expects false and an alert.
        QCOMPARE(delegate.checkApplicationsFolder(), !alerted);
        QCOMPARE(m_alerts->presentedAlerts().size(), alerted ? 1 : 0);
        if (alerted) {
            const AlertContent &alert = m_alerts->presentedAlerts().constFirst();
            QCOMPARE(alert.messageText, QStringLiteral("Move to /opt/corvane/bin folder"));
            QCOMPARE(alert.informativeText, QStringLiteral("Corvane must be run from the /opt/corvane/bin folder. Please move Corvane "
                                                           "to the /opt/corvane/bin folder and relaunch to continue."));
            QCOMPARE(alert.buttons, QStringList{QStringLiteral("Quit")});
            QCOMPARE(alert.style, AlertContent::Style::Critical);
        }
    }

    void wrongInstallLocationEndsTheLaunch_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Quit") << 0;
        // Closing the alert without choosing a button must not become a way past the check, so it
        // has to end the launch just as Quit does.
        QTest::newRow("closed with Escape or the window's button") << int(AlertPresenter::noAnswer);
    }

    void wrongInstallLocationEndsTheLaunch()
    {
        QFETCH(int, answer);
        EnvironmentVariable xpc("XPC_SERVICE_NAME", std::nullopt);
        EnvironmentVariable inject("XCInjectBundleInto", std::nullopt);
        // The answer is set before the launch because the alert is shown and answered while the
        // launch is running.
        m_alerts->setAnswer(answer);
        AppDelegate delegate(m_engine, services(QStringLiteral("/opt/corvane/bin")));
        QVERIFY(!awaitTask(delegate.applicationDidFinishLaunching()));
        QCOMPARE(m_alerts->presentedAlerts().size(), 1);
        // No callback was called and crash reporting did not start, which shows that the folder
        // check comes before these steps.
        QVERIFY(m_events.isEmpty());
        QVERIFY(!m_crashReporter->isStarted());
    }

    void launchWithoutTokenOrPermissions()
    {
        EnvironmentVariable xpc("XPC_SERVICE_NAME", "1");
        m_hasAllPermissions = false;
        AppDelegate delegate(m_engine, services());
        // The spy exists before the launch starts, so no change of the counter can be missed.
        QSignalSpy chatRequests(&m_appState, &AppState::toggleChatCountChanged);

        QVERIFY(awaitTask(delegate.applicationDidFinishLaunching()));
        // Comparing the whole list checks the order too: linking the account comes before the
        // question about permissions.
        QCOMPARE(m_events, (QStringList{QStringLiteral("linkAccount"), QStringLiteral("hasAllPermissions")}));
        QQuickWindow *permissionsWindow = delegate.permissionsWindowController().window();
        QVERIFY(permissionsWindow->isVisible());
        QCOMPARE(permissionsWindow->size(), QSize(800, 460));
        // Fixed and without a title bar: nothing to minimise or maximise; the view closes it.
        QCOMPARE(permissionsWindow->minimumSize(), QSize(800, 460));
        QCOMPARE(permissionsWindow->maximumSize(), QSize(800, 460));
        QVERIFY(permissionsWindow->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(permissionsWindow->findChild<QQuickItem *>(QStringLiteral("permissionsView")));
        // The request is still pending after the launch has returned, so the launch does not wait
        // for the user's answer.
        QCOMPARE(m_notifications->pendingRequests(), 1);
        QCOMPARE(m_loginItem->registerCount(), 1);
        QVERIFY(m_recorder.isRecording());
        QVERIFY(m_crashReporter->isStarted());
        QCOMPARE(m_network->clearCount, 1);
        // The chat is asked for a second later, not at once.
        QCOMPARE(m_appState.toggleChatCount(), 0);
        QVERIFY(chatRequests.wait(3000));
        QCOMPARE(m_appState.toggleChatCount(), 1);
    }

    void unreadableKeychainIsReportedAndTheLaunchGoesOn()
    {
        EnvironmentVariable xpc("XPC_SERVICE_NAME", "1");
        // A token is stored but cannot be read, so the outcome comes from the failed read and not
        // from a missing entry.
        m_keychain->items().insert(Authentication::accessTokenKey, QStringLiteral("token"));
        m_keychain->setAvailable(false);
        AppDelegate delegate(m_engine, services());
        // An expected message must be announced before it is logged, and the test fails if it
        // never arrives. The pattern fixes only the start of the text.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Corvane could not read your saved sign-in")));

        QVERIFY(awaitTask(delegate.applicationDidFinishLaunching()));
        // As without a token: the link starts, and every later step runs.
        QCOMPARE(m_events, (QStringList{QStringLiteral("linkAccount"), QStringLiteral("hasAllPermissions")}));
        QCOMPARE(m_loginItem->registerCount(), 1);
        QVERIFY(m_recorder.isRecording());
        QVERIFY(m_crashReporter->isStarted());
        QCOMPARE(m_network->clearCount, 1);
        QSignalSpy chatRequests(&m_appState, &AppState::toggleChatCountChanged);
        QVERIFY(chatRequests.wait(3000));

        // Reported once, in words a user reads, with the keychain's own reason.
        QCOMPARE(m_crashReporter->capturedMessages().size(), 1);
        QCOMPARE(m_alerts->presentedAlerts().size(), 1);
        const QString text = m_alerts->presentedAlerts().constFirst().informativeText;
        QVERIFY2(text.startsWith(u"Corvane could not read your saved sign-in from the keychain"), qPrintable(text));
        QVERIFY(text.contains(u"Could not read CorvaneAccessToken from the keychain: no keychain"));
    }

    // The real keychain in a session without a Secret Service (run so by its own test entry).
    void launchWithoutSecretServiceGoesOn()
    {
        // In an ordinary session a Secret Service may be running and the keychain would then work,
        // so the test runs only where the variable promises that there is none.
        if (qEnvironmentVariableIsEmpty("CORVANE_EXPECT_NO_SECRET_SERVICE"))
            QSKIP("needs a process without a Secret Service");
        EnvironmentVariable xpc("XPC_SERVICE_NAME", "1");
        SecretServiceKeychain keychain;
        // Takes the place of the fake keychain that init() installed, for this test only. It is
        // declared after the keychain it points to and so ends before it.
        const PlatformService<Keychain>::Installation keychainInstallation(&keychain);
        AppDelegate delegate(m_engine, services());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Corvane could not read your saved sign-in")));

        QVERIFY(awaitTask(delegate.applicationDidFinishLaunching()));
        QCOMPARE(m_events, (QStringList{QStringLiteral("linkAccount"), QStringLiteral("hasAllPermissions")}));
        QVERIFY(m_crashReporter->isStarted());
        QSignalSpy chatRequests(&m_appState, &AppState::toggleChatCountChanged);
        QVERIFY(chatRequests.wait(3000));
        QCOMPARE(m_alerts->presentedAlerts().size(), 1);
    }

    // The chat toggle a second after the launch asks the structure's own window to come forward.
    void laterRequestBringsTheOpenPermissionsWindowForward()
    {
        EnvironmentVariable xpc("XPC_SERVICE_NAME", "1");
        m_hasAllPermissions = false;
        AppDelegate delegate(m_engine, services());
        // A second controller on the same engine, with a window of its own. It stands for the one
        // the application's structure owns beside the delegate's.
        PermissionsWindowController structureWindow(m_engine);
        QSignalSpy chatRequests(&m_appState, &AppState::toggleChatCountChanged);
        // Connected before the launch, so the delayed chat request reaches this controller while
        // the delegate's window is already open.
        connect(&m_appState, &AppState::toggleChatCountChanged, &structureWindow,
                &PermissionsWindowController::showPermissionsWindow);

        QVERIFY(awaitTask(delegate.applicationDidFinishLaunching()));
        QVERIFY(chatRequests.wait(3000));
        // Looks at every top-level window of the process and counts those that are visible and
        // contain the permissions view, whichever controller owns them.
        const auto visiblePermissionsWindows = [] {
            int count = 0;
            for (const QWindow *window : QGuiApplication::topLevelWindows())
                count += window->isVisible() && window->findChild<QQuickItem *>(QStringLiteral("permissionsView"));
            return count;
        };
        // The request reached the second controller, yet there is still one visible window and it
        // is the delegate's.
        QCOMPARE(visiblePermissionsWindows(), 1);
        QVERIFY(delegate.permissionsWindowController().window()->isVisible());
        QVERIFY(!structureWindow.window()->isVisible());

        // Once the user closed it, a request opens a window again.
        delegate.permissionsWindowController().window()->close();
        structureWindow.showPermissionsWindow();
        QCOMPARE(visiblePermissionsWindows(), 1);
        QVERIFY(structureWindow.window()->isVisible());
    }

    void launchWithTokenAndPermissionsShowsNoWindow()
    {
        EnvironmentVariable xpc("XPC_SERVICE_NAME", "1");
        m_keychain->items().insert(Authentication::accessTokenKey, QStringLiteral("token"));
        AppDelegate delegate(m_engine, services());
        QVERIFY(awaitTask(delegate.applicationDidFinishLaunching()));
        // With a token that can be read, linkAccount is missing from the list, while the
        // permissions are still asked about.
        QCOMPARE(m_events, QStringList{QStringLiteral("hasAllPermissions")});
        QVERIFY(!delegate.permissionsWindowController().window()->isVisible());
    }

    void refusedNotificationsAreLogged()
    {
        EnvironmentVariable xpc("XPC_SERVICE_NAME", "1");
        AppDelegate delegate(m_engine, services());
        QVERIFY(awaitTask(delegate.applicationDidFinishLaunching()));
        // The message is expected only now, because the refusal is given after the launch has
        // finished.
        QTest::ignoreMessage(QtCriticalMsg, "applicationDidFinishLaunching(_:) notification authorization not granted");
        m_notifications->answer(false);
    }

    void responseToAPostedNotificationIsLogged()
    {
        EnvironmentVariable xpc("XPC_SERVICE_NAME", "1");
        AppDelegate delegate(m_engine, services());
        QVERIFY(awaitTask(delegate.applicationDidFinishLaunching()));
        m_notifications->postLocalNotification(QStringLiteral("Message content copied to clipboard"), QString());
        // A plain string is compared with the whole message, so the colon and the space at the end
        // are part of what is expected.
        QTest::ignoreMessage(QtInfoMsg, "userNotificationCenter(_:didReceive:withCompletionHandler:) received notification "
                                        "Message content copied to clipboard: ");
        m_notifications->respond(0);
    }

    void loginItemIsRegisteredOnlyWhenNotRegistered_data()
    {
        QTest::addColumn<LoginItem::Status>("status");
        QTest::addColumn<int>("registrations");
        // This is the only status that leads to a registration. An item that still requires
        // approval is left alone, as is one that is enabled or not found.
        QTest::newRow("not registered") << LoginItem::Status::notRegistered << 1;
        QTest::newRow("enabled") << LoginItem::Status::enabled << 0;
        QTest::newRow("requires approval") << LoginItem::Status::requiresApproval << 0;
        QTest::newRow("not found") << LoginItem::Status::notFound << 0;
    }

    void loginItemIsRegisteredOnlyWhenNotRegistered()
    {
        QFETCH(LoginItem::Status, status);
        QFETCH(int, registrations);
        EnvironmentVariable xpc("XPC_SERVICE_NAME", "1");
        m_loginItem->setStatus(status);
        // A failed registration is ignored: the launch goes on.
        m_loginItem->setFailsToRegister(true);
        AppDelegate delegate(m_engine, services());
        QVERIFY(awaitTask(delegate.applicationDidFinishLaunching()));
        QCOMPARE(m_loginItem->registerCount(), registrations);
        QVERIFY(m_crashReporter->isStarted());
    }

    void openedUrlsAreHandledOneAfterTheOther()
    {
        QStringList handled;
        // This test replaces only the URL handler; the rest stays as the helper built it.
        AppDelegate::Services delegateServices = services();
        // The URL is taken by value, so it belongs to the coroutine and survives the suspension
        // below.
        delegateServices.handleCorvaneAuthURL = [&handled](QUrl url) -> QCoro::Task<void> {
            const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("retrievalToken"));
            handled << QStringLiteral("start ") + token;
            // The pause gives a second handler the chance to start too early. Without the queue
            // the list would begin with start 1, start 3 instead of start 1, end 1.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            handled << QStringLiteral("end ") + token;
        };
        AppDelegate delegate(m_engine, delegateServices);
        // The signal is expected once, after the queue has run empty, and not once for each call
        // of openUrls.
        QSignalSpy done(&delegate, &AppDelegate::urlsHandled);

        delegate.openUrls({QUrl(QStringLiteral("corvane://auth?retrievalToken=1")), QUrl(QStringLiteral("https://example.com/?retrievalToken=2")),
                           QUrl(QStringLiteral("corvane://auth?retrievalToken=3"))});
        // A hand-off that arrives meanwhile waits for those before it.
        delegate.openUrls({QUrl(QStringLiteral("corvane://auth?retrievalToken=4"))});
        QVERIFY(done.wait());
        // The https URL with token 2 never reaches the handler, although it carries the same query
        // item as the others.
        QCOMPARE(handled, (QStringList{QStringLiteral("start 1"), QStringLiteral("end 1"), QStringLiteral("start 3"),
                                       QStringLiteral("end 3"), QStringLiteral("start 4"), QStringLiteral("end 4")}));
        QCOMPARE(done.size(), 1);
    }

private:
    AppDelegate::Services services(const QString &installBinFolder = QString())
    {
        AppDelegate::Services services;
        services.appState = &m_appState;
        services.activityRecorder = &m_recorder;
        services.hasAllPermissions = [this] {
            m_events << QStringLiteral("hasAllPermissions");
            // The flag is read when the delegate asks, so a test may change it even after the
            // services were built.
            return m_hasAllPermissions;
        };
        services.linkAccount = [this] { m_events << QStringLiteral("linkAccount"); };
        // A coroutine that finishes at once, for the tests that open no URL.
        services.handleCorvaneAuthURL = [](QUrl) -> QCoro::Task<void> { co_return; };
        services.installBinFolder = installBinFolder;
        return services;
    }

    QQmlEngine m_engine;
    FakeShareableContent m_content;
    FakeWorkspace m_workspace;
    std::unique_ptr<FakeAlertPresenter> m_alerts;
    std::unique_ptr<FakeKeychain> m_keychain;
    std::unique_ptr<FakeLoginItem> m_loginItem;
    std::unique_ptr<FakeNotifications> m_notifications;
    std::unique_ptr<FakeCrashReporter> m_crashReporter;
    std::unique_ptr<CountingNetworkSession> m_network;
    // Holds installations of different types in one list. A shared pointer to void still destroys
    // the object with its real type, and the list is declared after the fakes so that it goes
    // before them.
    std::vector<std::shared_ptr<void>> m_installations;
    // Shared by all tests and not renewed by init(), as is the recorder below; the counts only
    // ever grow from test to test.
    AppState m_appState;
    ActivityRecorder m_recorder;
    QStringList m_events;
    bool m_hasAllPermissions = true;
};

// The launch opens real Quick windows, so the test needs a GUI application and not just a core
// one.
QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
