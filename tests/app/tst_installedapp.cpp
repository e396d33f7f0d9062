#include "AwaitTask.h"
#include "X11WindowWatcher.h"
#include "platform/storage/linux/SecretServiceKeychain.h"
#include "server/Authentication.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int startTimeoutMilliseconds = 20000;
const QString applicationId = QStringLiteral(CORVANE_APPLICATION_ID);

bool writeFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

} // namespace

// The installed program on the test desktop: tray icon, global shortcut, chat panel, the account
// link through a second start, and one instance per session. The tests run in order on one process.
class TestInstalledApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_prefix = m_root.filePath(QStringLiteral("prefix"));
        QCOMPARE(QProcess::execute(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(CORVANE_BINARY_DIR),
                                                                   QStringLiteral("--prefix"), m_prefix}),
                 0);

        m_devServer.start(m_prefix + QStringLiteral("/bin/corvane-devserver"),
                          {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), m_root.filePath(QStringLiteral("storage"))});
        QVERIFY(m_devServer.waitForReadyRead(startTimeoutMilliseconds));
        const QString serverHost = QString::fromUtf8(m_devServer.readLine().trimmed()).section(u' ', -1);
        QVERIFY(serverHost.startsWith(u"http://127.0.0.1:"));

        // A user of its own: settings, desktop entries and URL handlers. The runtime folder stays the
        // session's: the audio server and the single-instance socket live there.
        const QString config = m_root.filePath(QStringLiteral("config"));
        const QString data = m_root.filePath(QStringLiteral("data"));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        m_environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_prefix + QStringLiteral("/share:/usr/share"));
        m_environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        m_environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // Installed into a folder of the test, not the build's prefix.
        m_environment.insert(QStringLiteral("XPC_SERVICE_NAME"), QStringLiteral("tst_installedapp"));
        QVERIFY(writeFile(config + u'/' + applicationId + QStringLiteral(".conf"),
                          "[General]\nCorvaneServerHost=" + serverHost.toUtf8() + "\n"));

        // The browser only notes what it was asked to open.
        m_openedInBrowser = m_root.filePath(QStringLiteral("browser-opened"));
        const QString browser = m_root.filePath(QStringLiteral("browser"));
        QVERIFY(writeFile(browser, "#!/bin/sh\necho \"$1\" >> '" + m_openedInBrowser.toUtf8() + "'\n",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(writeFile(data + QStringLiteral("/applications/test-browser.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + browser.toUtf8() + " %u\n"));
        for (const char *scheme : {"http", "https"})
            QCOMPARE(runXdg(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("test-browser.desktop"),
                                                         QStringLiteral("x-scheme-handler/") + QLatin1String(scheme)}),
                     0);
        // What run.sh does: Corvane handles corvane:// links.
        QCOMPARE(runXdg(QStringLiteral("xdg-mime"), {QStringLiteral("default"), applicationId + QStringLiteral(".desktop"),
                                                     QStringLiteral("x-scheme-handler/corvane")}),
                 0);
        QCOMPARE(runXdg(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                     QStringLiteral("x-scheme-handler/corvane")}),
                 0);

        // A first link starts from no stored token.
        awaitTask(m_keychain.remove(Authentication::accessTokenKey));
    }

    void cleanupTestCase()
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            m_app.waitForFinished();
        }
        m_devServer.terminate();
        m_devServer.waitForFinished();
    }

    void startsAndShowsItsTrayIcon()
    {
        QSignalSpy embedded(&m_windows, &X11WindowWatcher::embeddedInTray);
        QSignalSpy mapped(&m_windows, &X11WindowWatcher::mapped);
        m_app.setProcessEnvironment(m_environment);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(m_prefix + QStringLiteral("/bin/corvane"), {});
        QVERIFY(m_app.waitForStarted());
        m_windows.setProcessId(m_app.processId());
        QVERIFY(embedded.wait(startTimeoutMilliseconds));

        // No token is stored: the account link asks first.
        while (m_prompt == XCB_NONE) {
            for (const QList<QVariant> &arguments : std::as_const(mapped)) {
                const auto window = arguments.at(0).value<xcb_window_t>();
                if (window != embedded.at(0).at(0).value<xcb_window_t>() && !isFloatingPanel(window))
                    m_prompt = window;
            }
            if (m_prompt == XCB_NONE)
                QVERIFY(mapped.wait(startTimeoutMilliseconds));
        }
    }

    void answeredLinkPromptOpensTheLinkPageAndThenTheChatPanel()
    {
        QVERIFY(m_prompt != XCB_NONE);
        QSignalSpy mapped(&m_windows, &X11WindowWatcher::mapped);
        // One second after the launch the chat panel opens: a window that stays on top. A key
        // typed before the dialog has taken the focus is lost on a busy machine: press again while
        // the dialog is there and the panel is not.
        for (int attempt = 0; attempt < 5 && m_chatPanel == XCB_NONE; ++attempt) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                          QString::number(m_prompt), QStringLiteral("key"), QStringLiteral("Return")});
            while (m_chatPanel == XCB_NONE && mapped.wait(3000)) {
                const auto window = mapped.constLast().at(0).value<xcb_window_t>();
                if (isFloatingPanel(window))
                    m_chatPanel = window;
            }
        }
        QVERIFY(m_chatPanel != XCB_NONE);
        QFile opened(m_openedInBrowser);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QVERIFY(opened.readAll().contains("/link"));
    }

    void altSpaceHidesAndShowsTheChatPanel()
    {
        QVERIFY(m_chatPanel != XCB_NONE);
        QSignalSpy unmapped(&m_windows, &X11WindowWatcher::unmapped);
        QSignalSpy mapped(&m_windows, &X11WindowWatcher::mapped);
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+space")}), 0);
        QVERIFY(unmapped.wait(startTimeoutMilliseconds));
        QCOMPARE(unmapped.constLast().at(0).value<xcb_window_t>(), m_chatPanel);

        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+space")}), 0);
        QVERIFY(mapped.wait(startTimeoutMilliseconds));
        QCOMPARE(mapped.constLast().at(0).value<xcb_window_t>(), m_chatPanel);
    }

    void linkCallbackReachesTheRunningInstanceThroughASecondStart()
    {
        QSignalSpy mapped(&m_windows, &X11WindowWatcher::mapped);
        QCOMPARE(runXdg(QStringLiteral("xdg-open"), {QStringLiteral("corvane://auth?retrievalToken=installed-test")}), 0);
        // The running instance exchanged the token and confirms the link.
        QVERIFY(mapped.wait(startTimeoutMilliseconds));
        QCOMPARE(awaitTask(m_keychain.readString(Authentication::accessTokenKey)), QStringLiteral("dev-installed-test"));
        QCOMPARE(m_app.state(), QProcess::Running);
    }

    void secondStartWithoutUrlsEndsAndLeavesOneInstance()
    {
        QProcess second;
        second.setProcessEnvironment(m_environment);
        second.start(m_prefix + QStringLiteral("/bin/corvane"), {});
        QVERIFY(second.waitForFinished(startTimeoutMilliseconds));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(m_app.state(), QProcess::Running);
    }

private:
    // The chat panel is the application's window that floats above the others.
    bool isFloatingPanel(xcb_window_t window) const { return m_windows.hasState(window, "_NET_WM_STATE_ABOVE"); }

    int runXdg(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(startTimeoutMilliseconds))
            return -1;
        return process.exitCode();
    }

    QTemporaryDir m_root;
    QString m_prefix;
    QString m_openedInBrowser;
    QProcessEnvironment m_environment;
    QProcess m_devServer;
    QProcess m_app;
    X11WindowWatcher m_windows;
    SecretServiceKeychain m_keychain;
    xcb_window_t m_prompt = XCB_NONE;
    xcb_window_t m_chatPanel = XCB_NONE;
};

QTEST_GUILESS_MAIN(TestInstalledApp)
#include "tst_installedapp.moc"
