/*
 * Tests PortalGlobalShortcuts against a scripted portal on the session bus, and the choice between
 * portal, X11 grabs and commands on its own. FakeShortcutsPortal answers session and binding
 * requests with the codes and keys a test sets beforehand, and records what it was asked. A test
 * grabs combinations, waits for the bound signal, then lets the fake send key or change signals
 * and watches what the shortcuts emit. Client and fake share one thread but have separate
 * connections, so messages cross the bus and need the event loop to run.
 */
#include "platform/desktop/linux/DesktopSession.h"
#include "platform/desktop/linux/GlobalShortcutsChoice.h"
#include "platform/desktop/linux/PortalGlobalShortcuts.h"
#include "platform/desktop/linux/ShortcutTrigger.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include <future>

namespace {

// One shortcut as the portal's messages carry it: an id with a map of named properties, D-Bus type
// (sa{sv}).
struct TestShortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const TestShortcut &shortcut)
{
    // The structure marks give the pair its brackets in the D-Bus signature; without them the two
    // values would go out as separate ones.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TestShortcut &shortcut)
{
    argument.beginStructure();
    // The same order as in writing, since D-Bus values carry no field names.
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// Has to stand at global scope, which is why the unnamed namespace closes before it and opens
// again after.
Q_DECLARE_METATYPE(TestShortcut)

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

QList<TestShortcut> shortcutsIn(const QVariant &value)
{
    QList<TestShortcut> shortcuts;
    // QtDBus leaves a nested value of a type of one's own unread inside a QDBusArgument. Other
    // values, such as that of a missing option, give an empty list.
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> shortcuts;
    return shortcuts;
}

// The GlobalShortcuts portal as its contract describes it, on a bus connection of its own under a
// name of its own, answering each request with Response on the path the caller's handle token names.
// What it answers is scripted; what it was asked is kept.
class FakeShortcutsPortal : public QDBusVirtualObject
{
public:
    // One BindShortcuts call as received: the session it named and the shortcuts in the order
    // sent.
    struct Binding
    {
        QString session;
        QList<TestShortcut> shortcuts;
    };

    FakeShortcutsPortal()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-shortcuts-portal")))
    {
        // The process id keeps test runs that share a bus from claiming the same name.
        m_service = QStringLiteral("app.corvane.test.ShortcutsPortal%1").arg(QCoreApplication::applicationPid());
        // SubPath also brings in calls to paths below the portal's, which the Close call on a
        // session object needs. The object is there before the name is, so a caller that finds the
        // name finds the object too.
        m_connection.registerVirtualObject(portalPath, this, QDBusConnection::VirtualObjectRegisterOption::SubPath);
        m_connection.registerService(m_service);
    }
    ~FakeShortcutsPortal() override
    {
        m_connection.unregisterService(m_service);
        m_connection.unregisterObject(portalPath, QDBusConnection::UnregisterTree);
        // A connection made under a name stays registered in QtDBus until it is disconnected by
        // that name; each test makes a new fake under the same one.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-shortcuts-portal"));
    }

    QString service() const { return m_service; }

    // Scripted answers: response codes, and shortcuts the desktop gives no keys.
    uint createSessionCode = 0;
    // Sent as the code of the Response: 0 is success, while the tests use 1 for cancelled and 2
    // for failed.
    uint bindCode = 0;
    QStringList withoutKeys;

    QList<QVariantMap> createdWith;
    QList<Binding> bindings;
    QStringList closed;
    // Path of the session created last. Each CreateSession overwrites it, and the signals below go
    // to it unless told otherwise.
    QString session;

    void send(const QString &member, const QList<QVariant> &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface, member);
        signal.setArguments(arguments);
        m_connection.send(signal);
    }
    void press(const QString &id, const QString &inSession = {})
    {
        // Session, id, time stamp and options, in the types of the portal's signal: the session
        // has to go as an object path and the time as a 64-bit number, or the signature would
        // differ.
        send(QStringLiteral("Activated"), {QVariant::fromValue(QDBusObjectPath(inSession.isEmpty() ? session : inSession)), id,
                                           QVariant::fromValue(qulonglong(1)), QVariantMap()});
    }
    void release(const QString &id)
    {
        send(QStringLiteral("Deactivated"),
             {QVariant::fromValue(QDBusObjectPath(session)), id, QVariant::fromValue(qulonglong(2)), QVariantMap()});
    }
    void change(const QString &id, const QString &trigger)
    {
        // An empty trigger means that the shortcut has no keys any more.
        const QList<TestShortcut> changed{{id, {{QStringLiteral("trigger_description"), trigger}}}};
        send(QStringLiteral("ShortcutsChanged"), {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(changed)});
    }

    QString introspect(const QString &) const override { return {}; }

    // Receives each call made to the portal's path or below it. True means that a reply was sent;
    // false leaves it to QtDBus to answer with an error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QList<QVariant> arguments = message.arguments();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && message.member() == QLatin1String("Get")) {
            if (arguments.value(0).toString() != shortcutsInterface)
                return false;
            // The name of the property is not looked at: a Get on this interface is answered with
            // 1, inside a variant as Get requires.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session") && message.member() == QLatin1String("Close")) {
            // The call is made on the session object, so the path of the message tells which
            // session is closed.
            closed.append(message.path());
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != shortcutsInterface)
            return false;
        // Portal paths contain the caller's bus name without its colon and with underscores for
        // dots: ":1.42" becomes "1_42".
        const QString sender = message.service().mid(1).replace(u'.', u'_');
        if (message.member() == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
            createdWith.append(options);
            // Built from the token the caller chose, and stored before the answer goes out, so a
            // test that has seen the binding can already send signals for it.
            session = portalPath + QStringLiteral("/session/") + sender + u'/' + options.value(QStringLiteral("session_handle_token")).toString();
            respond(message, sender, options, createSessionCode, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (message.member() == QLatin1String("BindShortcuts")) {
            // The arguments are session, shortcuts, parent window and options, hence 1 here and 3
            // for the options below.
            const QList<TestShortcut> shortcuts = qdbus_cast<QList<TestShortcut>>(arguments.value(1));
            bindings.append({arguments.value(0).value<QDBusObjectPath>().path(), shortcuts});
            QList<TestShortcut> bound;
            for (const TestShortcut &shortcut : shortcuts) {
                // A desktop that grants what was preferred: the trigger comes back as asked, or
                // empty for an id in withoutKeys.
                const QString trigger = withoutKeys.contains(shortcut.id) ? QString() : shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                bound.append({shortcut.id, {{QStringLiteral("trigger_description"), trigger}}});
            }
            respond(message, sender, qdbus_cast<QVariantMap>(arguments.value(3)), bindCode,
                    {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
            return true;
        }
        return false;
    }

private:
    void respond(const QDBusMessage &call, const QString &sender, const QVariantMap &options, uint code, const QVariantMap &results)
    {
        // The caller can work out this path from its own name and token, and so listen on it
        // before it makes the call. For sender "1_42" and token "t" it ends in "/request/1_42/t".
        const QString request = portalPath + QStringLiteral("/request/") + sender + u'/' + options.value(QStringLiteral("handle_token")).toString();
        // The reply only names the request; the outcome follows as a signal on that path. Both
        // leave on the same connection, so they arrive in this order.
        m_connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // A failed request carries its code and no results, whatever the caller of this method
        // passed in.
        response << code << (code == 0 ? results : QVariantMap());
        m_connection.send(response);
    }

    QDBusConnection m_connection;
    QString m_service;
};

const QKeyCombination altSpace(Qt::AltModifier, Qt::Key_Space);
const QKeyCombination altShiftSpace(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Space);
const KeyboardShortcutName toggleChat{QStringLiteral("toggleChat"), altSpace, QStringLiteral("Toggle chat")};
const KeyboardShortcutName startRecording{QStringLiteral("startRecording"), altShiftSpace, QStringLiteral("Start or stop recording")};

QMap<QString, QVariantMap> byId(const QList<TestShortcut> &shortcuts)
{
    // Sorted by id, so comparisons do not depend on the order in which the shortcuts were grabbed.
    // Of two with the same id the later would remain.
    QMap<QString, QVariantMap> map;
    for (const TestShortcut &shortcut : shortcuts)
        map.insert(shortcut.id, shortcut.properties);
    return map;
}

} // namespace

class TestPortalGlobalShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QtDBus can only read and write the type once it is registered, and the list is a type
        // apart from its element. Done here, before a fake or a client sends anything.
        qDBusRegisterMetaType<TestShortcut>();
        qDBusRegisterMetaType<QList<TestShortcut>>();
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus (scripts/test-session.sh)");
    }

    void triggerFormat_data()
    {
        QTest::addColumn<QKeyCombination>("combination");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("alt space") << altSpace << QStringLiteral("ALT+space");
        QTest::newRow("alt shift space") << altShiftSpace << QStringLiteral("ALT+SHIFT+space");
        // The modifiers come in a fixed order, with Qt's Meta written as LOGO, and the letter in
        // lower case.
        QTest::newRow("all modifiers, a letter") << QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, Qt::Key_K)
                                                << QStringLiteral("CTRL+ALT+SHIFT+LOGO+k");
        QTest::newRow("function key") << QKeyCombination(Qt::ControlModifier, Qt::Key_F12) << QStringLiteral("CTRL+F12");
        QTest::newRow("page up is Prior") << QKeyCombination(Qt::MetaModifier, Qt::Key_PageUp) << QStringLiteral("LOGO+Prior");
        QTest::newRow("digit") << QKeyCombination(Qt::AltModifier, Qt::Key_7) << QStringLiteral("ALT+7");
        QTest::newRow("punctuation") << QKeyCombination(Qt::ControlModifier, Qt::Key_Slash) << QStringLiteral("CTRL+slash");
        // The empty text stands for "no trigger": the test turns a missing value into an empty
        // string before it compares.
        QTest::newRow("no keysym name") << QKeyCombination(Qt::AltModifier, Qt::Key_MediaPlay) << QString();
    }

    void triggerFormat()
    {
        QFETCH(QKeyCombination, combination);
        QFETCH(QString, trigger);
        QCOMPARE(ShortcutTrigger::of(combination).value_or(QString()), trigger);
    }

    void pathFollowsTheSessionAndThePortal_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("portal");
        // The path travels through the table as a number, cast the same way on both sides.
        QTest::addColumn<int>("path");
        const QStringList x11{QStringLiteral("DISPLAY=:1")};
        const QStringList both{QStringLiteral("DISPLAY=:0"), QStringLiteral("WAYLAND_DISPLAY=wayland-0")};
        // The session type alone, with no display named, is enough to count as Wayland.
        const QStringList wayland{QStringLiteral("XDG_SESSION_TYPE=wayland")};
        QTest::newRow("X11 grabs on X11, portal or not") << x11 << true << int(GlobalShortcutsChoice::Path::x11Grabs);
        QTest::newRow("portal beside XWayland") << both << true << int(GlobalShortcutsChoice::Path::portal);
        QTest::newRow("commands beside XWayland without portal") << both << false << int(GlobalShortcutsChoice::Path::commands);
        QTest::newRow("portal on Wayland alone") << wayland << true << int(GlobalShortcutsChoice::Path::portal);
        QTest::newRow("commands on Wayland alone without portal") << wayland << false << int(GlobalShortcutsChoice::Path::commands);
        QTest::newRow("no display at all") << QStringList() << false << int(GlobalShortcutsChoice::Path::commands);
    }

    void pathFollowsTheSessionAndThePortal()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, portal);
        QFETCH(int, path);
        QProcessEnvironment variables;
        // Splits at the first equals sign only: "DISPLAY=:1" gives "DISPLAY" and ":1", and a value
        // with an equals sign of its own would stay whole.
        for (const QString &variable : std::as_const(environment))
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        const DesktopSession session = DesktopSession::fromEnvironment(variables);
        // A version stands for a portal that is there, none for one that is missing.
        QCOMPARE(int(GlobalShortcutsChoice::choose(session, portal ? std::optional<uint>(1) : std::nullopt)), path);
    }

    void versionComesFromThePortal()
    {
        FakeShortcutsPortal portal;
        // The question blocks its thread; the fake answers on this one.
        auto asked = std::async(std::launch::async, [service = portal.service()] {
            return PortalGlobalShortcuts::version(QDBusConnection::sessionBus(), service);
        });
        // Looks at the result without waiting, so this thread is free to run the event loop.
        // Blocking here would keep the fake from answering the very question that is waited for.
        while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCOMPARE(asked.get(), std::optional<uint>(1));
        // Nobody owns this name, so no answer from this thread is needed and the call can be made
        // directly.
        QCOMPARE(PortalGlobalShortcuts::version(QDBusConnection::sessionBus(), QStringLiteral("app.corvane.test.NoPortal")), std::nullopt);
    }

    // Both names in one session with their descriptions and preferred triggers, also with the
    // session for desktops that take them there.
    void bindsTheShortcutsByName()
    {
        // Declared before the shortcuts, here and in the other tests, so that the portal is still
        // there while they are destroyed.
        FakeShortcutsPortal portal;
        PortalGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), portal.service());
        QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
        QSignalSpy refused(&shortcuts, &GlobalShortcuts::refused);
        QVERIFY(shortcuts.grab(altSpace, toggleChat));
        QVERIFY(shortcuts.grab(altShiftSpace, startRecording));
        QVERIFY(bound.wait());
        // Two grabs but one session and one binding: they are gathered first and then sent
        // together.
        QCOMPARE(portal.createdWith.size(), 1);
        QCOMPARE(portal.bindings.size(), 1);
        QCOMPARE(portal.bindings.constFirst().session, portal.session);
        const QMap<QString, QVariantMap> bindings = byId(portal.bindings.constFirst().shortcuts);
        // The keys of the map are sorted, so startRecording comes first although it was grabbed
        // second.
        QCOMPARE(bindings.keys(), (QStringList{QStringLiteral("startRecording"), QStringLiteral("toggleChat")}));
        QCOMPARE(bindings[QStringLiteral("toggleChat")].value(QStringLiteral("description")).toString(), QStringLiteral("Toggle chat"));
        QCOMPARE(bindings[QStringLiteral("toggleChat")].value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("ALT+space"));
        QCOMPARE(bindings[QStringLiteral("startRecording")].value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("ALT+SHIFT+space"));
        QCOMPARE(byId(shortcutsIn(portal.createdWith.constFirst().value(QStringLiteral("shortcuts")))), bindings);
        QCOMPARE(refused.count(), 0);
    }

    // Key-up acts; a desktop that never sends one (a shortcut invoked over KDE's D-Bus) acts on
    // the press; never twice for one press.
    void releaseActsOncePerPress()
    {
        FakeShortcutsPortal portal;
        PortalGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), portal.service());
        QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
        QSignalSpy released(&shortcuts, &GlobalShortcuts::released);
        shortcuts.grab(altSpace, toggleChat);
        shortcuts.grab(altShiftSpace, startRecording);
        QVERIFY(bound.wait());

        // No key-up follows, and the press alone has to act, as this desktop has not sent one so
        // far.
        portal.press(QStringLiteral("toggleChat"));
        QVERIFY(released.wait());
        // Takes the signal out of the spy, so the next one is again at the front.
        QCOMPARE(released.takeFirst().at(0).value<QKeyCombination>(), altSpace);
        portal.press(QStringLiteral("startRecording"));
        QVERIFY(released.wait());
        QCOMPARE(released.takeFirst().at(0).value<QKeyCombination>(), altShiftSpace);
        // The first key-up shows that this desktop sends them: from then on only they act.
        portal.release(QStringLiteral("startRecording"));
        // None of the three presses may act: the first belongs to another session, the second has
        // an id that was not bound, and the third now waits for its key-up.
        portal.press(QStringLiteral("toggleChat"), QStringLiteral("/org/freedesktop/portal/desktop/session/other/one"));
        portal.press(QStringLiteral("unknown"));
        portal.press(QStringLiteral("toggleChat"));
        // Also covers the key-up sent above, whose press had acted already.
        QVERIFY(!released.wait(300));
        portal.release(QStringLiteral("toggleChat"));
        QVERIFY(released.wait());
        QCOMPARE(released.takeFirst().at(0).value<QKeyCombination>(), altSpace);
        // The press acted through its key-up once; a second signal would toggle the chat back.
        QVERIFY(!released.wait(200));
    }

    void keysTheDesktopWithholdsAreRefusedUntilItGivesThem()
    {
        FakeShortcutsPortal portal;
        portal.withoutKeys = {QStringLiteral("toggleChat")};
        PortalGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), portal.service());
        QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
        QSignalSpy refused(&shortcuts, &GlobalShortcuts::refused);
        QSignalSpy granted(&shortcuts, &GlobalShortcuts::granted);
        QSignalSpy released(&shortcuts, &GlobalShortcuts::released);
        shortcuts.grab(altSpace, toggleChat);
        shortcuts.grab(altShiftSpace, startRecording);
        QVERIFY(bound.wait());
        // One binding, judged for each shortcut by itself: the empty trigger refuses toggleChat,
        // while startRecording is granted.
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.constFirst().at(0).value<QKeyCombination>(), altSpace);
        QCOMPARE(granted.count(), 1);
        QCOMPARE(granted.constFirst().at(0).value<QKeyCombination>(), altShiftSpace);

        // The user gives it keys in the desktop's settings; it then works like any other.
        portal.change(QStringLiteral("toggleChat"), QStringLiteral("Meta+C"));
        QVERIFY(granted.wait());
        // The signal names the combination the program grabbed, not the keys the user chose, so
        // the program still recognises its shortcut.
        QCOMPARE(granted.at(1).at(0).value<QKeyCombination>(), altSpace);
        portal.press(QStringLiteral("toggleChat"));
        QVERIFY(released.wait());
        // The keys are taken away again, which has to refuse the shortcut a second time.
        portal.change(QStringLiteral("toggleChat"), QString());
        QVERIFY(refused.wait());
        QCOMPARE(refused.count(), 2);
    }

    void failedRequestsRefuseEverything_data()
    {
        // Both rows create the session successfully; a portal that fails already there has a test
        // of its own below.
        QTest::addColumn<uint>("createSessionCode");
        QTest::addColumn<uint>("bindCode");
        QTest::newRow("binding cancelled") << 0u << 1u;
        QTest::newRow("binding failed") << 0u << 2u;
    }

    void failedRequestsRefuseEverything()
    {
        QFETCH(uint, createSessionCode);
        QFETCH(uint, bindCode);
        FakeShortcutsPortal portal;
        portal.createSessionCode = createSessionCode;
        portal.bindCode = bindCode;
        PortalGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), portal.service());
        QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
        QSignalSpy refused(&shortcuts, &GlobalShortcuts::refused);
        shortcuts.grab(altSpace, toggleChat);
        shortcuts.grab(altShiftSpace, startRecording);
        // Also sent after a failure: it marks the end of an attempt, not its success, so a test
        // can wait for it either way.
        QVERIFY(bound.wait());
        // One for each shortcut grabbed.
        QCOMPARE(refused.count(), 2);
    }

    // A portal that makes no session (another desktop's backend answering) leaves the shortcuts
    // to commands: nothing is refused, and the settings learn to offer the commands.
    void portalWithoutASessionLeavesTheShortcutsToCommands()
    {
        FakeShortcutsPortal portal;
        portal.createSessionCode = 2;
        PortalGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), portal.service());
        QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
        QSignalSpy refused(&shortcuts, &GlobalShortcuts::refused);
        QSignalSpy deliveryChanged(&shortcuts, &GlobalShortcuts::deliveryChanged);
        // Keys are assumed until the portal has answered, so the change below is a real one.
        QCOMPARE(shortcuts.delivery(), GlobalShortcuts::Delivery::keys);
        shortcuts.grab(altSpace, toggleChat);
        shortcuts.grab(altShiftSpace, startRecording);
        QVERIFY(bound.wait());
        QCOMPARE(refused.count(), 0);
        QCOMPARE(deliveryChanged.count(), 1);
        QCOMPARE(shortcuts.delivery(), GlobalShortcuts::Delivery::commands);

        // A new combination is taken as a command's; the portal is not asked again.
        const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
        shortcuts.ungrab(altSpace);
        QVERIFY(shortcuts.grab(ctrlAltK, toggleChat));
        // No signal within this time, and the single createdWith entry below, show that the grab
        // started no new attempt.
        QVERIFY(!bound.wait(200));
        QCOMPARE(portal.createdWith.size(), 1);
        QCOMPARE(refused.count(), 0);
    }

    // A changed combination binds the set again, once, in a new session; the old one is closed.
    void changedCombinationRebindsInANewSession()
    {
        FakeShortcutsPortal portal;
        PortalGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), portal.service());
        QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
        QSignalSpy released(&shortcuts, &GlobalShortcuts::released);
        shortcuts.grab(altSpace, toggleChat);
        shortcuts.grab(altShiftSpace, startRecording);
        QVERIFY(bound.wait());
        // Kept now, as the next CreateSession overwrites the fake's session.
        const QString first = portal.session;

        const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
        shortcuts.ungrab(altSpace);
        QVERIFY(shortcuts.grab(ctrlAltK, toggleChat));
        QVERIFY(bound.wait());
        // Dropping the old combination and grabbing the new one are two calls, yet only a single
        // binding may come of them.
        QVERIFY(!bound.wait(200));
        QCOMPARE(portal.closed, QStringList{first});
        QCOMPARE(portal.bindings.size(), 2);
        // The second binding holds the whole set again, the unchanged shortcut included, since a
        // new session starts without shortcuts.
        const QMap<QString, QVariantMap> bindings = byId(portal.bindings.constLast().shortcuts);
        // Under an id of its own: a desktop keeps the keys it gave an id it knows.
        QCOMPARE(bindings.keys(), (QStringList{QStringLiteral("startRecording"), QStringLiteral("toggleChat@CTRL+ALT+k")}));
        QCOMPARE(bindings[QStringLiteral("toggleChat@CTRL+ALT+k")].value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("CTRL+ALT+k"));
        QCOMPARE(bindings[QStringLiteral("startRecording")].value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("ALT+SHIFT+space"));
        // The longer id has to lead back to the new combination when the desktop reports the
        // press.
        portal.press(QStringLiteral("toggleChat@CTRL+ALT+k"));
        QVERIFY(released.wait());
        QCOMPARE(released.constFirst().at(0).value<QKeyCombination>(), ctrlAltK);
    }
};

// Needs a session bus but no display, as no key is really pressed.
QTEST_GUILESS_MAIN(TestPortalGlobalShortcuts)
#include "tst_portalglobalshortcuts.moc"
