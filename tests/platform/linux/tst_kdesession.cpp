#include "platform/accessibility/linux/AtspiShareableContent.h"
#include "platform/accessibility/linux/AtspiWorkspace.h"
#include "platform/desktop/KeyboardShortcuts.h"
#include "platform/desktop/linux/PortalGlobalShortcuts.h"
#include "platform/storage/fake/FakeUserDefaults.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// On the KDE Plasma test desktop (scripts/test-session.sh kde): shortcuts bound through the real
// portal into KDE's global accelerators, and the front application and windows of native Wayland
// programs from the AT-SPI bus.
namespace {

constexpr int timeoutMilliseconds = 20000;
const KeyboardShortcutName toggleChat{QStringLiteral("toggleChat"), QKeyCombination(Qt::AltModifier, Qt::Key_Space),
                                      QStringLiteral("Toggle chat")};
const KeyboardShortcutName startRecording{QStringLiteral("startRecording"),
                                          QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Space),
                                          QStringLiteral("Start or stop recording")};

QDBusMessage accelerators(const QString &path, const QString &interface, const QString &method, const QList<QVariant> &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// KDE keeps a portal session's shortcuts in a component named after the application and session.
QString shortcutsComponent()
{
    const QDBusMessage reply = accelerators(QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("allComponents"));
    for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0))) {
        if (path.path().contains(QLatin1String("corvane_shortcuts")))
            return path.path();
    }
    return {};
}

// What a press of the keys does in KDE's accelerator service.
void invoke(const QString &component, const QString &name)
{
    accelerators(component, QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"), {name});
}

// A Qt window on Wayland itself, exposed on the AT-SPI bus.
std::unique_ptr<QProcess> startWaylandWindow(const QString &applicationName, const QString &title)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(CORVANE_TEST_ACCESSIBLE_WINDOW), {applicationName, title});
    return process;
}

} // namespace

class TestKdeSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "runs on the kde test desktop: scripts/test-session.sh kde");
        QVERIFY(PortalGlobalShortcuts::version(QDBusConnection::sessionBus()).has_value());
    }

    void portalShortcutsFireAndFollowTheRecordedCombination()
    {
        if (qEnvironmentVariableIsSet("CORVANE_TEST_NO_APPLICATION_SCOPE"))
            QSKIP("no systemd scope names this process: the portal gives it no application id");
        PortalGlobalShortcuts portal(QDBusConnection::sessionBus());
        FakeUserDefaults store;
        KeyboardShortcuts shortcuts(portal, store);
        QSignalSpy bound(&portal, &PortalGlobalShortcuts::bound);
        int chat = 0;
        int recording = 0;
        shortcuts.onKeyUp(toggleChat, [&] { ++chat; });
        shortcuts.onKeyUp(startRecording, [&] { ++recording; });
        QVERIFY(bound.wait(timeoutMilliseconds));
        QVERIFY(shortcuts.isAvailable(toggleChat));
        QVERIFY(shortcuts.isAvailable(startRecording));
        const QString component = shortcutsComponent();
        QVERIFY2(!component.isEmpty(), "KDE has no component for the portal session");

        QSignalSpy released(&portal, &GlobalShortcuts::released);
        invoke(component, toggleChat.rawValue);
        QVERIFY(released.wait(timeoutMilliseconds));
        QCOMPARE(chat, 1);
        QCOMPARE(recording, 0);
        invoke(component, startRecording.rawValue);
        QVERIFY(released.wait(timeoutMilliseconds));
        QCOMPARE(recording, 1);

        // The recorder's new combination is bound again, and fires the chat.
        shortcuts.setShortcut(toggleChat, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F8));
        QVERIFY(bound.wait(timeoutMilliseconds));
        QVERIFY(shortcuts.isAvailable(toggleChat));
        invoke(shortcutsComponent(), toggleChat.rawValue + QStringLiteral("@CTRL+SHIFT+F8"));
        QVERIFY(released.wait(timeoutMilliseconds));
        QCOMPARE(chat, 2);
    }

    void frontApplicationAndWindowsOfNativeWaylandPrograms()
    {
        AtspiWorkspace workspace;
        QSignalSpy activated(&workspace, &Workspace::applicationActivated);
        const std::unique_ptr<QProcess> meeting = startWaylandWindow(QStringLiteral("zoom"), QStringLiteral("Zoom Meeting"));
        QVERIFY(meeting->waitForStarted());
        const int64_t pid = meeting->processId();
        auto isTheMeeting = [&](const QList<QVariant> &arguments) {
            const auto application = arguments.at(0).value<WorkspaceNotification>().application;
            return application && application->processID == pid;
        };
        while (std::none_of(activated.cbegin(), activated.cend(), isTheMeeting))
            QVERIFY(activated.wait(timeoutMilliseconds));
        const std::optional<RunningApplication> front = workspace.frontmostApplication();
        QVERIFY(front.has_value());
        QCOMPARE(front->processID, pid);
        QCOMPARE(front->applicationIdentifier, QStringLiteral("us.zoom.xos"));
        QCOMPARE(workspace.runningApplications(QStringLiteral("us.zoom.xos")).size(), 1);

        AtspiShareableContent content(nullptr, true);
        const QList<ShareableWindow> windows = content.current({.excludeDesktopWindows = true, .onScreenWindowsOnly = true}).windows;
        const auto window = std::find_if(windows.cbegin(), windows.cend(), [&](const ShareableWindow &candidate) {
            return candidate.owningApplication && candidate.owningApplication->processID == pid;
        });
        QVERIFY(window != windows.cend());
        QCOMPARE(window->title, QStringLiteral("Zoom Meeting"));
        // The same window reads as the same window again.
        QCOMPARE(content.current().windows.contains(*window), true);
        meeting->kill();
        meeting->waitForFinished();
    }
};

QTEST_MAIN(TestKdeSession)
#include "tst_kdesession.moc"
