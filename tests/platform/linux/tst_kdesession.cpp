/*
 * Exercises the shortcut and accessibility code against a live Plasma session. The shortcut test
 * binds through the portal, then has KDE invoke the actions and counts the handlers' calls. The
 * others start real programs as child processes and match them by process id, first in the
 * activation signals of AtspiWorkspace and then in the windows that AtspiShareableContent lists.
 * Results come asynchronously over D-Bus, so the signal spies are set up before the action whose
 * signal they await.
 */
#include "KdeGlobalAccelerators.h"
#include "platform/accessibility/linux/AtspiShareableContent.h"
#include "platform/accessibility/linux/AtspiWorkspace.h"
#include "platform/desktop/KeyboardShortcuts.h"
#include "platform/desktop/linux/PortalGlobalShortcuts.h"
#include "platform/storage/fake/FakeUserDefaults.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// On the KDE Plasma test desktop (scripts/test-session.sh kde): shortcuts bound through the real
// portal into KDE's global accelerators, and the front application and windows of native Wayland
// programs from the AT-SPI bus.
namespace {

// The limit of a single wait, not of a whole test.
constexpr int timeoutMilliseconds = 20000;
const KeyboardShortcutName toggleChat{QStringLiteral("toggleChat"), QKeyCombination(Qt::AltModifier, Qt::Key_Space),
                                      QStringLiteral("Toggle chat")};
const KeyboardShortcutName startRecording{QStringLiteral("startRecording"),
                                          QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Space),
                                          QStringLiteral("Start or stop recording")};

// A program's window on Wayland itself (Qt's and GTK's toolkits told so), exposed on the AT-SPI bus.
std::unique_ptr<QProcess> startWaylandProgram(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    // Begins with the full environment, since the program needs the session's bus and display
    // variables; only the toolkit choices are replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    process->setProcessEnvironment(environment);
    // Returns before the program runs, so callers wait for the start before they read the process
    // id.
    process->start(program, arguments);
    // The caller owns the process. QProcess kills a running program when it is destroyed, so a
    // check that fails early leaves no window behind for the next test.
    return process;
}

// Waits until the workspace reports the process's application active.
bool awaitActivation(QSignalSpy &activated, int64_t processId)
{
    const auto isTheProcess = [&](const QList<QVariant> &arguments) {
        const auto application = arguments.at(0).value<WorkspaceNotification>().application;
        // A notification may carry no application; such a one is passed over.
        return application && application->processID == processId;
    };
    // Looks at the signals already recorded before it waits, so an activation that came in the
    // meantime is not missed. Other programs' activations only lead to another round, each with
    // the full timeout again.
    while (std::none_of(activated.cbegin(), activated.cend(), isTheProcess)) {
        if (!activated.wait(timeoutMilliseconds))
            return false;
    }
    return true;
}

// The on-screen window of the process, as the meeting detection reads the window list.
std::optional<ShareableWindow> windowOf(int64_t processId)
{
    // A new reader for each call, so the result does not lean on what an earlier poll had
    // gathered.
    AtspiShareableContent content(nullptr, true);
    const QList<ShareableWindow> windows = content.current({.excludeDesktopWindows = true, .onScreenWindowsOnly = true}).windows;
    const auto window = std::find_if(windows.cbegin(), windows.cend(), [&](const ShareableWindow &candidate) {
        return candidate.owningApplication && candidate.owningApplication->processID == processId;
    });
    if (window == windows.cend())
        return std::nullopt;
    // Copied out, as the iterator points into the list that ends with this function.
    return *window;
}

// The titles of the process's on-screen windows in one poll of `content`.
QStringList titlesOf(AtspiShareableContent &content, int64_t processId)
{
    // Kept in the order of the window list, which the comparisons rely on. A window without a
    // title counts as an empty string and is not dropped.
    QStringList titles;
    for (const ShareableWindow &window : content.current({.excludeDesktopWindows = true, .onScreenWindowsOnly = true}).windows) {
        if (window.owningApplication && window.owningApplication->processID == processId)
            titles.append(window.title.value_or(QString()));
    }
    return titles;
}

} // namespace

class TestKdeSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "runs on the kde test desktop: scripts/test-session.sh kde");
        // A version shows that the session's portal offers global shortcuts at all; without it the
        // shortcut test could only time out.
        QVERIFY(PortalGlobalShortcuts::version(QDBusConnection::sessionBus()).has_value());
    }

    void portalShortcutsFireAndFollowTheRecordedCombination()
    {
        if (qEnvironmentVariableIsSet("CORVANE_TEST_NO_APPLICATION_SCOPE"))
            QSKIP("no systemd scope names this process: the portal gives it no application id");
        PortalGlobalShortcuts portal(QDBusConnection::sessionBus());
        FakeUserDefaults store;
        // Holds on to the portal and the store, so it is declared last and destroyed first.
        KeyboardShortcuts shortcuts(portal, store);
        // Listens before the first shortcut is registered, since registering is what starts the
        // binding.
        QSignalSpy bound(&portal, &PortalGlobalShortcuts::bound);
        int chat = 0;
        int recording = 0;
        shortcuts.onKeyUp(toggleChat, [&] { ++chat; });
        shortcuts.onKeyUp(startRecording, [&] { ++recording; });
        QVERIFY(bound.wait(timeoutMilliseconds));
        QVERIFY(shortcuts.isAvailable(toggleChat));
        QVERIFY(shortcuts.isAvailable(startRecording));
        // Asked only after the binding, when KDE has the actions of the portal session to name.
        const QString component = KdeGlobalAccelerators::shortcutsComponent();
        QVERIFY2(!component.isEmpty(), "KDE has no component for the portal session");

        QSignalSpy released(&portal, &GlobalShortcuts::released);
        // The shortcut's raw name serves as the action's id in KDE, so no key press has to be
        // simulated.
        QVERIFY(KdeGlobalAccelerators::invoke(component, toggleChat.rawValue));
        QVERIFY(released.wait(timeoutMilliseconds));
        QCOMPARE(chat, 1);
        // The other handler has to stay quiet: the id, not just the session, selects the shortcut.
        QCOMPARE(recording, 0);
        QVERIFY(KdeGlobalAccelerators::invoke(component, startRecording.rawValue));
        QVERIFY(released.wait(timeoutMilliseconds));
        QCOMPARE(recording, 1);

        // The recorder's new combination is bound again, and fires the chat.
        shortcuts.setShortcut(toggleChat, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F8));
        QVERIFY(bound.wait(timeoutMilliseconds));
        QVERIFY(shortcuts.isAvailable(toggleChat));
        // Changed keys are bound under an id made of name and trigger, here
        // "toggleChat@CTRL+SHIFT+F8", so the plain name would no longer do. The component is
        // looked up again as well, and not kept from before the rebinding.
        QVERIFY(KdeGlobalAccelerators::invoke(KdeGlobalAccelerators::shortcutsComponent(), toggleChat.rawValue + QStringLiteral("@CTRL+SHIFT+F8")));
        QVERIFY(released.wait(timeoutMilliseconds));
        QCOMPARE(chat, 2);
    }

    void frontApplicationAndWindowsOfNativeWaylandPrograms()
    {
        AtspiWorkspace workspace;
        // Set up before the program starts, or its activation could pass unseen.
        QSignalSpy activated(&workspace, &Workspace::applicationActivated);
        // The first argument is the name the program goes by, the second its window title; the
        // name "zoom" is what becomes "us.zoom.xos" below.
        const std::unique_ptr<QProcess> meeting =
            startWaylandProgram(QStringLiteral(CORVANE_TEST_ACCESSIBLE_WINDOW), {QStringLiteral("zoom"), QStringLiteral("Zoom Meeting")});
        QVERIFY(meeting->waitForStarted());
        const int64_t pid = meeting->processId();
        QVERIFY(awaitActivation(activated, pid));
        const std::optional<RunningApplication> front = workspace.frontmostApplication();
        QVERIFY(front.has_value());
        QCOMPARE(front->processID, pid);
        QCOMPARE(front->applicationIdentifier, QStringLiteral("us.zoom.xos"));
        QCOMPARE(workspace.runningApplications(QStringLiteral("us.zoom.xos")).size(), 1);

        const std::optional<ShareableWindow> window = windowOf(pid);
        QVERIFY(window.has_value());
        QCOMPARE(window->title, QStringLiteral("Zoom Meeting"));
        // The same window reads as the same window again.
        QCOMPARE(AtspiShareableContent(nullptr, true).current().windows.contains(*window), true);
        meeting->kill();
        meeting->waitForFinished();
    }

    // One reader polling while a program comes, renames, opens and closes a window and goes: each
    // change shows in a poll well before everything is read again.
    void windowListFollowsChangesBetweenPolls()
    {
        constexpr int changeMilliseconds = 10000;
        // Keeps the test meaningful: if the wait could reach the next full reading, a change that
        // was missed would still turn up in time and the test would pass.
        static_assert(changeMilliseconds < AtspiDesktop::fullReadingIntervalMilliseconds);
        // One reader for the whole test, unlike in windowOf, because what it keeps between polls
        // is the thing under test.
        AtspiShareableContent content(nullptr, true);
        const std::unique_ptr<QProcess> program = startWaylandProgram(
            QStringLiteral(CORVANE_TEST_ACCESSIBLE_WINDOW), {QStringLiteral("window-list-check"), QStringLiteral("First title")});
        QVERIFY(program->waitForStarted());
        const int64_t pid = program->processId();
        // The macro evaluates its expression anew at each try, so each try is another poll of the
        // same reader.
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(content, pid), QStringList{QStringLiteral("First title")}, changeMilliseconds);

        // Commands go to the program's standard input, one to a line. QProcess sends the text
        // while the event loop runs, which the wait that follows sees to.
        program->write("title Renamed title\n");
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(content, pid), QStringList{QStringLiteral("Renamed title")}, changeMilliseconds);
        program->write("open Second window\n");
        // The parentheses keep the comma inside the list from splitting the macro's arguments.
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(content, pid), (QStringList{QStringLiteral("Renamed title"), QStringLiteral("Second window")}),
                                  changeMilliseconds);
        program->write("close\n");
        // The first window stays, so the closed one has to go from the list while its program
        // lives on.
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(content, pid), QStringList{QStringLiteral("Renamed title")}, changeMilliseconds);

        program->kill();
        program->waitForFinished();
        // The program was killed and could not announce the end of its window; the list still has
        // to become empty.
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(content, pid), QStringList(), changeMilliseconds);
    }

    // Other toolkits' windows on native Wayland: GTK's, and Chromium's with its accessibility on.
    void frontApplicationAndWindowOfOtherToolkits_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::newRow("gtk") << QStringLiteral("zenity")
                             << QStringList{QStringLiteral("--info"), QStringLiteral("--title=GTK notes"), QStringLiteral("--text=notes")}
                             << QStringLiteral("GTK notes");
        // The profile folder of its own keeps Chromium from handing the page to an instance
        // already running, whose process id would not be the one awaited.
        QTest::newRow("chromium") << QStringLiteral("chromium")
                                  << QStringList{QStringLiteral("--ozone-platform=wayland"), QStringLiteral("--force-renderer-accessibility"),
                                                 QStringLiteral("--no-first-run"), QStringLiteral("--no-sandbox"),
                                                 QStringLiteral("--user-data-dir=") + m_scratch.path(),
                                                 QStringLiteral("--app=data:text/html,<title>Chromium notes</title>notes")}
                                  << QStringLiteral("Chromium notes");
    }

    void frontApplicationAndWindowOfOtherToolkits()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        // Depends on the machine, so a missing program skips its row and does not fail it.
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("the program is not installed");
        AtspiWorkspace workspace;
        QSignalSpy activated(&workspace, &Workspace::applicationActivated);
        const std::unique_ptr<QProcess> window = startWaylandProgram(program, arguments);
        QVERIFY(window->waitForStarted());
        const int64_t pid = window->processId();
        QVERIFY(awaitActivation(activated, pid));
        const std::optional<RunningApplication> front = workspace.frontmostApplication();
        QVERIFY(front.has_value());
        QCOMPARE(front->processID, pid);
        // Read with a reader of its own, so the window list is checked apart from the workspace
        // that reported the activation.
        const std::optional<ShareableWindow> shown = windowOf(pid);
        QVERIFY(shown.has_value());
        QCOMPARE(shown->title, title);
        window->kill();
        window->waitForFinished();
    }

private:
    // Lives as long as the test object, so the path put into the table is still there when the row
    // runs.
    QTemporaryDir m_scratch;
};

QTEST_MAIN(TestKdeSession)
#include "tst_kdesession.moc"
