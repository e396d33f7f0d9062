/*
 * Operates the settings view with mouse and keys and checks what reaches the fakes behind it:
 * login item, stored server host, global shortcuts, crash reports and alerts. The fakes are
 * installed once for the whole run and the shortcut handlers are registered once on the shared
 * KeyboardShortcuts. init() resets only the login item and the server host, so a test that changes
 * shortcuts or the delivery puts them back at its end. Each test builds its own view after
 * preparing the fakes, then compares the switch or text on screen with the stored value.
 */
#include "QuickItemHelpers.h"
#include "ViewHarness.h"

#include "app/AppState.h"
#include "app/ShortcutNames.h"
#include "base/PlatformService.h"
#include "diagnostics/TextError.h"
#include "platform/desktop/KeyboardShortcuts.h"
#include "platform/desktop/LoginItem.h"
#include "platform/desktop/fake/FakeGlobalShortcuts.h"
#include "platform/reporting/fake/FakeAlertPresenter.h"
#include "platform/reporting/fake/FakeCrashReporter.h"
#include "platform/storage/fake/FakeUserDefaults.h"
#include "settings/ServiceSettings.h"
#include "ui/shell/ServerHostSetting.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

// A login item whose registration and removal can fail; keeps the calls.
class ScriptedLoginItem final : public LoginItem
{
public:
    Status status() override { return currentStatus; }
    void registerItem() override
    {
        calls.append(QStringLiteral("register"));
        // The call is noted and the status still unchanged when this throws, so a failed attempt
        // leaves a trace in calls but no change in status.
        if (failure)
            throw TextError(*failure);
        currentStatus = Status::enabled;
    }
    void unregisterItem() override
    {
        calls.append(QStringLiteral("unregister"));
        if (failure)
            throw TextError(*failure);
        currentStatus = Status::notRegistered;
    }

    // Set directly by tests to choose what the view finds when it is built.
    Status currentStatus = Status::notRegistered;
    // The text of the error to throw; empty means that both calls succeed.
    std::optional<QString> failure;
    QStringList calls;
};

} // namespace

class SettingsViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loginSwitchMirrorsTheStatusWithoutChangingIt_data();
    void loginSwitchMirrorsTheStatusWithoutChangingIt();
    void loginSwitchRegistersAndUnregisters();
    void loginSwitchReportsFailuresAndKeepsTheUsersValue_data();
    void loginSwitchReportsFailuresAndKeepsTheUsersValue();
    void localhostSwitchWritesAndRemovesTheServerHost();
    void recorderStoresTheChatShortcutOnly();
    void recorderShowsACombinationAnotherProgramHolds();
    void commandsAreNamedAndAddedWhereTheDesktopBindsCommands();

private:
    QQuickItem *createView(ViewHarness &harness);
    static void toggle(QQuickItem *item);

    // The fakes come before their installations, which take their addresses: built first,
    // destroyed last.
    FakeUserDefaults m_defaults;
    FakeGlobalShortcuts m_grabs;
    ScriptedLoginItem m_loginItem;
    FakeCrashReporter m_crashReporter;
    FakeAlertPresenter m_alerts;
    AppState m_appState;
    PlatformService<UserDefaults>::Installation m_defaultsInstallation{&m_defaults};
    PlatformService<GlobalShortcuts>::Installation m_grabsInstallation{&m_grabs};
    PlatformService<LoginItem>::Installation m_loginItemInstallation{&m_loginItem};
    PlatformService<CrashReporter>::Installation m_crashReporterInstallation{&m_crashReporter};
    PlatformService<AlertPresenter>::Installation m_alertsInstallation{&m_alerts};
};

void SettingsViewTest::initTestCase()
{
    // Once for the run, because KeyboardShortcuts::shared() outlives the single tests. The fakes
    // are in place by then, installed by the member initializers.
    ShortcutNames::registerHandlers(KeyboardShortcuts::shared(), m_appState);
}

void SettingsViewTest::init()
{
    // Assigned in place: the installation keeps its pointer, while status, failure and calls start
    // afresh.
    m_loginItem = ScriptedLoginItem();
    // Absent, not empty, is the state in which no server host has been chosen.
    m_defaults.remove(ServiceSettings::serverHostKey);
}

QQuickItem *SettingsViewTest::createView(ViewHarness &harness)
{
    return harness.create(QStringLiteral("SettingsView"));
}

void SettingsViewTest::toggle(QQuickItem *item)
{
    QVERIFY(item);
    // The switch's indicator sits at its leading edge.
    const QPointF point = item->mapToScene(QPointF(12, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
}

void SettingsViewTest::loginSwitchMirrorsTheStatusWithoutChangingIt_data()
{
    QTest::addColumn<LoginItem::Status>("status");
    QTest::addColumn<bool>("isOn");
    // Only enabled counts as on. An item that still requires approval shows as off, though it is
    // registered in a way.
    QTest::newRow("enabled") << LoginItem::Status::enabled << true;
    QTest::newRow("not registered") << LoginItem::Status::notRegistered << false;
    QTest::newRow("requires approval") << LoginItem::Status::requiresApproval << false;
    QTest::newRow("not found") << LoginItem::Status::notFound << false;
}

void SettingsViewTest::loginSwitchMirrorsTheStatusWithoutChangingIt()
{
    QFETCH(LoginItem::Status, status);
    QFETCH(bool, isOn);
    m_loginItem.currentStatus = status;
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    QCOMPARE(findItem(view, "openAtLoginSwitch")->property("checked").toBool(), isOn);
    // Giving the switch its first value must not pass for a click by the user; that would register
    // or remove the item just by opening the settings.
    QVERIFY(m_loginItem.calls.isEmpty());
}

void SettingsViewTest::loginSwitchRegistersAndUnregisters()
{
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *loginSwitch = findItem(view, "openAtLoginSwitch");

    toggle(loginSwitch);
    QCOMPARE(m_loginItem.calls, QStringList{"register"});
    QVERIFY(loginSwitch->property("checked").toBool());
    toggle(loginSwitch);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(m_loginItem.calls, (QStringList{"register", "unregister"}));
    QVERIFY(!loginSwitch->property("checked").toBool());
    // init() does not clear the crash reporter. This holds because the slots run in order of
    // declaration and the tests that cause reports come later.
    QVERIFY(m_crashReporter.capturedMessages().isEmpty());
}

void SettingsViewTest::loginSwitchReportsFailuresAndKeepsTheUsersValue_data()
{
    QTest::addColumn<LoginItem::Status>("status");
    QTest::addColumn<QString>("report");
    // The report is a fixed beginning followed by the text of the thrown error, set as failure
    // below.
    QTest::newRow("enable") << LoginItem::Status::notRegistered << "Failed to enable launch at login: no autostart folder";
    QTest::newRow("disable") << LoginItem::Status::enabled << "Failed to disable launch at login: no autostart folder";
}

void SettingsViewTest::loginSwitchReportsFailuresAndKeepsTheUsersValue()
{
    QFETCH(LoginItem::Status, status);
    QFETCH(QString, report);
    m_loginItem.currentStatus = status;
    m_loginItem.failure = QStringLiteral("no autostart folder");
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *loginSwitch = findItem(view, "openAtLoginSwitch");
    const bool wasOn = loginSwitch->property("checked").toBool();
    // Reports of earlier rows are still in the reporter, so only those added from here on are
    // compared.
    const qsizetype reportsBefore = m_crashReporter.capturedMessages().size();

    // The failure is also logged as critical. The message must be announced before the click, and
    // the test fails if it never comes. escape() makes the pattern match the text literally.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(report)));
    toggle(loginSwitch);
    QCOMPARE(m_crashReporter.capturedMessages().mid(reportsBefore), QStringList{report});
    // The switch stays where the user put it, although the login item did not change. In the
    // "enable" row it goes from off to on while the status remains notRegistered.
    QCOMPARE(loginSwitch->property("checked").toBool(), !wasOn);
    // No alert: the user sees nothing.
    QVERIFY(m_alerts.presentedAlerts().isEmpty());
}

void SettingsViewTest::localhostSwitchWritesAndRemovesTheServerHost()
{
    // Written before the view exists, to show that a stored host other than the local one does not
    // turn the switch on.
    m_defaults.setString(ServiceSettings::serverHostKey, QStringLiteral("https://staging.example"));
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *localhost = findItem(view, "localhostApiSwitch");
    // Another address is off; the menu's note follows every change.
    QVERIFY(!localhost->property("checked").toBool());
    // A second object beside the view's own. Both have to agree through the stored value, which is
    // how a change in one place reaches the other.
    ServerHostSetting menuNote;
    QSignalSpy noteChanges(&menuNote, &ServerHostSetting::changed);

    toggle(localhost);
    QCOMPARE(m_defaults.string(ServiceSettings::serverHostKey), std::optional<QString>(QStringLiteral("http://127.0.0.1:3000")));
    QVERIFY(localhost->property("checked").toBool());
    QCOMPARE(menuNote.noteText(), QStringLiteral("API host is set to http://127.0.0.1:3000"));

    toggle(localhost);
    // Removed, not emptied: the built-in address applies again and the other one is gone too.
    QCOMPARE(m_defaults.string(ServiceSettings::serverHostKey), std::nullopt);
    QVERIFY(!localhost->property("checked").toBool());
    QVERIFY(!menuNote.isSet());
    // One signal for each of the two clicks.
    QCOMPARE(noteChanges.size(), 2);

    // A change made elsewhere shows in the switch.
    menuNote.setLocalhostApiEnabled(true);
    QVERIFY(localhost->property("checked").toBool());
}

void SettingsViewTest::recorderStoresTheChatShortcutOnly()
{
    // Read before anything is recorded, to compare with at the end.
    const std::optional<QKeyCombination> recordShortcut = KeyboardShortcuts::shared().shortcut(ShortcutNames::startRecording());
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    QCOMPARE(findItem(view, "chatShortcutLabel")->property("text").toString(), QStringLiteral("Toggle chat"));
    QQuickItem *recorder = findItem(view, "chatShortcutRecorder");
    QQuickItem *text = findItem(recorder, "shortcutText");
    const QString before = text->property("text").toString();

    // Escape leaves the shortcut alone.
    clickItem(findItem(recorder, "shortcutField"));
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    QCOMPARE(text->property("text").toString(), before);

    clickItem(findItem(recorder, "shortcutField"));
    // A modifier alone must not end the recording: it goes on until a key such as K arrives with
    // the modifiers.
    QTest::keyClick(harness.window(), Qt::Key_Shift, Qt::ControlModifier);
    QTest::keyClick(harness.window(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    const QKeyCombination recorded(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K);
    QCOMPARE(KeyboardShortcuts::shared().shortcut(ShortcutNames::toggleChat()), std::optional<QKeyCombination>(recorded));
    // NativeText is the platform's own spelling, so the expected text is derived rather than
    // written out.
    QCOMPARE(text->property("text").toString(), QKeySequence(recorded).toString(QKeySequence::NativeText));
    // The grab moved at once; the recording shortcut kept its own.
    QVERIFY(m_grabs.grabbed().contains(recorded));
    QCOMPARE(KeyboardShortcuts::shared().shortcut(ShortcutNames::startRecording()), recordShortcut);
    // The shortcuts are shared by the whole run;
    // commandsAreNamedAndAddedWhereTheDesktopBindsCommands() later expects the default
    // combination.
    KeyboardShortcuts::shared().reset(ShortcutNames::toggleChat());
}

void SettingsViewTest::recorderShowsACombinationAnotherProgramHolds()
{
    const QKeyCombination taken(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T);
    // Has to come before the recording, because the grab is tried as soon as the combination is
    // entered.
    m_grabs.refuse(taken);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *recorder = findItem(view, "chatShortcutRecorder");
    QVERIFY(!isShown(findItem(recorder, "shortcutUnavailable")));

    clickItem(findItem(recorder, "shortcutField"));
    QTest::keyClick(harness.window(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    // Stored all the same, so that the grab is tried again on the next start.
    QCOMPARE(KeyboardShortcuts::shared().shortcut(ShortcutNames::toggleChat()), std::optional<QKeyCombination>(taken));
    QVERIFY(isShown(findItem(recorder, "shortcutUnavailable")));

    // Back to the default, which is not refused, so the warning must go away in the open view too.
    KeyboardShortcuts::shared().reset(ShortcutNames::toggleChat());
    QVERIFY(!isShown(findItem(recorder, "shortcutUnavailable")));
}

void SettingsViewTest::commandsAreNamedAndAddedWhereTheDesktopBindsCommands()
{
    {
        ViewHarness harness(QStringLiteral("Corvane.Shell"));
        QQuickItem *view = createView(harness);
        QVERIFY2(view, qPrintable(harness.errors()));
        QVERIFY(!isShown(findItem(view, "shortcutCommands")));
        QVERIFY(!isShown(findItem(view, "addShortcutsToDesktopButton")));
    }
    m_grabs.setDelivery(GlobalShortcuts::Delivery::commands);
    m_grabs.setCanAddCommandBindings(true);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *commands = findItem(view, "shortcutCommands");
    QVERIFY(isShown(commands));
    const QString text = commands->property("text").toString();
    // The leading space makes sure that the option is an argument of its own after the program.
    QVERIFY2(text.contains(QLatin1String(" --toggle-chat")) && text.contains(QLatin1String(" --toggle-recording")), qPrintable(text));

    // Added only when the user asks, each command with its shortcut's combination.
    QVERIFY(m_grabs.commandBindings().isEmpty());
    clickItem(findItem(view, "addShortcutsToDesktopButton"));
    QCOMPARE(m_grabs.commandBindings().size(), 2);
    QCOMPARE(m_grabs.commandBindings().at(0).name, QStringLiteral("toggleChat"));
    QVERIFY(m_grabs.commandBindings().at(0).command.endsWith(QLatin1String(" --toggle-chat")));
    // The bindings carry the default combinations because the tests before this one have reset
    // what they recorded.
    QCOMPARE(m_grabs.commandBindings().at(0).combination, ShortcutNames::toggleChat().defaultShortcut);
    QCOMPARE(m_grabs.commandBindings().at(1).combination, ShortcutNames::startRecording().defaultShortcut);
    // After a successful addition the button is disabled, so a second click cannot add the same
    // bindings again.
    QCOMPARE(findItem(view, "addShortcutsToDesktopButton")->property("enabled").toBool(), false);
    // init() leaves this fake alone, so delivery by keys is restored here.
    m_grabs.setDelivery(GlobalShortcuts::Delivery::keys);
    m_grabs.setCanAddCommandBindings(false);
}

QTEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"
