#include "AwaitTask.h"
#include "InstalledProgramFixture.h"
#include "X11WindowWatcher.h"
#include "platform/storage/linux/SecretServiceKeychain.h"
#include "server/Authentication.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int startTimeoutMilliseconds = 20000;

} // namespace

// The installed program on the test desktop: tray icon, global shortcut, chat panel, the account
// link through a second start, and one instance per session. The tests run in order on one process.
class TestInstalledApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_installed.setUp());
        QCOMPARE(m_installed.run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                              QStringLiteral("x-scheme-handler/corvane")}),
                 0);
        // A first link starts from no stored token.
        awaitTask(m_keychain.remove(Authentication::accessTokenKey));
    }

    void startsAndShowsItsTrayIcon()
    {
        QSignalSpy embedded(&m_windows, &X11WindowWatcher::embeddedInTray);
        QSignalSpy mapped(&m_windows, &X11WindowWatcher::mapped);
        QVERIFY(m_installed.startProgram());
        m_windows.setProcessId(m_installed.program().processId());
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
            InstalledProgramFixture::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                          QString::number(m_prompt), QStringLiteral("key"), QStringLiteral("Return")});
            while (m_chatPanel == XCB_NONE && mapped.wait(3000)) {
                const auto window = mapped.constLast().at(0).value<xcb_window_t>();
                if (isFloatingPanel(window))
                    m_chatPanel = window;
            }
        }
        QVERIFY(m_chatPanel != XCB_NONE);
        QFile opened(m_installed.openedInBrowserFile());
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QVERIFY(opened.readAll().contains("/link"));
    }

    void altSpaceHidesAndShowsTheChatPanel()
    {
        QVERIFY(m_chatPanel != XCB_NONE);
        QSignalSpy unmapped(&m_windows, &X11WindowWatcher::unmapped);
        QSignalSpy mapped(&m_windows, &X11WindowWatcher::mapped);
        QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("key"), QStringLiteral("alt+space")}), 0);
        QVERIFY(unmapped.wait(startTimeoutMilliseconds));
        QCOMPARE(unmapped.constLast().at(0).value<xcb_window_t>(), m_chatPanel);

        QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("key"), QStringLiteral("alt+space")}), 0);
        QVERIFY(mapped.wait(startTimeoutMilliseconds));
        QCOMPARE(mapped.constLast().at(0).value<xcb_window_t>(), m_chatPanel);
    }

    void linkCallbackReachesTheRunningInstanceThroughASecondStart()
    {
        QSignalSpy mapped(&m_windows, &X11WindowWatcher::mapped);
        QCOMPARE(m_installed.run(QStringLiteral("xdg-open"), {QStringLiteral("corvane://auth?retrievalToken=installed-test")}), 0);
        // The running instance exchanged the token and confirms the link.
        QVERIFY(mapped.wait(startTimeoutMilliseconds));
        QCOMPARE(awaitTask(m_keychain.readString(Authentication::accessTokenKey)), QStringLiteral("dev-installed-test"));
        QCOMPARE(m_installed.program().state(), QProcess::Running);
    }

    void secondStartWithoutUrlsEndsAndLeavesOneInstance()
    {
        QProcess second;
        second.setProcessEnvironment(m_installed.environment());
        second.start(m_installed.prefix() + QStringLiteral("/bin/corvane"), {});
        QVERIFY(second.waitForFinished(startTimeoutMilliseconds));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(m_installed.program().state(), QProcess::Running);
    }

private:
    // The chat panel is the application's window that floats above the others; its alerts, modal,
    // float above it.
    bool isFloatingPanel(xcb_window_t window) const
    {
        return m_windows.hasState(window, "_NET_WM_STATE_ABOVE") && !m_windows.hasState(window, "_NET_WM_STATE_MODAL");
    }

    InstalledProgramFixture m_installed{QStringLiteral("tst_installedapp")};
    X11WindowWatcher m_windows;
    SecretServiceKeychain m_keychain;
    xcb_window_t m_prompt = XCB_NONE;
    xcb_window_t m_chatPanel = XCB_NONE;
};

QTEST_GUILESS_MAIN(TestInstalledApp)
#include "tst_installedapp.moc"
