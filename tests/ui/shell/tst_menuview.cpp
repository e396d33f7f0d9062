/*
 * Drives the tray menu's QML view as a user would and checks what it shows and what it asks of the
 * core, the app state and the platform services. A test sets up the fakes, creates the menu,
 * clicks an item, waits for the signal that the click leads to and then reads the results. Signal
 * spies are made before the click, because the signal may already come while the click is being
 * delivered. The last test does without the harness and builds its own window to watch the size.
 */
#include "FakeShellCore.h"
#include "QuickItemHelpers.h"
#include "ViewHarness.h"

#include "BuildConfig.h"
#include "app/AppState.h"
#include "app/ShortcutNames.h"
#include "base/PlatformService.h"
#include "platform/desktop/KeyboardShortcuts.h"
#include "platform/desktop/fake/FakeGlobalShortcuts.h"
#include "platform/desktop/fake/FakeUpdater.h"
#include "platform/storage/fake/FakeUserDefaults.h"
#include "platform/workspace/fake/FakeUrlOpener.h"
#include "settings/ServiceSettings.h"
#include "ui/shell/MenuActions.h"

#include <QQmlComponent>
#include <QSignalSpy>
#include <QtMath>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Static plugins have to be named in the executable before the QML import of their modules can be
// resolved.
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

// The title is the same for all meetings, so two of them differ by id alone.
ShareableWindow meetingWindow(uint32_t id)
{
    ShareableWindow window;
    window.windowID = id;
    window.title = QStringLiteral("Zoom Meeting");
    return window;
}

// The items of the list that are on screen, top to bottom.
QStringList shownItems(QQuickItem *menu)
{
    // The result follows the order of these names. An item new to the menu has to be added here
    // before the tests can notice it.
    QStringList names;
    for (const QString &name : {QStringLiteral("meetingPrompt"), QStringLiteral("chatItem"), QStringLiteral("promptSeparator"),
                                QStringLiteral("recordItem"), QStringLiteral("capturesItem"), QStringLiteral("screenshotsItem"),
                                QStringLiteral("settingsItem"), QStringLiteral("updatesItem"), QStringLiteral("quitItem"),
                                QStringLiteral("serverHostNote")}) {
        if (isShown(findItem(menu, name)))
            names.append(name);
    }
    return names;
}

// A missing item gives a text that names it, so the comparison fails with a readable message
// instead of a null pointer being used.
QString textOf(QQuickItem *menu, const QString &name)
{
    QQuickItem *item = findItem(menu, name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

} // namespace

// The fakes live as long as the test object, so what a test stores in them is still there for the
// next one, unless init() resets it. The core and the app state are made anew for each run.
class MenuViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void listsTheItemsWithoutAMeeting();
    void promptsForAMeetingPresentAtFirstConstruction();
    void cancelHidesThePromptUntilTheTargetChanges();
    void captureClosesTheMenuAndRecordsTheMeeting();
    void chatItemClosesTheMenuAndTogglesTheChat_data();
    void chatItemClosesTheMenuAndTogglesTheChat();
    void recordItemAlsoHidesAShownChat_data();
    void recordItemAlsoHidesAShownChat();
    void linksOpenTheCapturesPageAndTheDocumentsFolder();
    void notesAnOverriddenServerAddress_data();
    void notesAnOverriddenServerAddress();
    void versionText_data();
    void versionText();
    void showsTheGlobalShortcuts();
    void updatesItemFollowsTheUpdater();
    void openWindowFollowsThePrompt();

private:
    QQuickItem *createMenu(ViewHarness &harness);

    // The fakes stay above the installations that take their addresses: members are built in this
    // order and destroyed in reverse.
    FakeUserDefaults m_defaults;
    FakeUrlOpener m_urlOpener;
    FakeGlobalShortcuts m_grabs;
    FakeUpdater m_updater;
    PlatformService<UserDefaults>::Installation m_defaultsInstallation{&m_defaults};
    PlatformService<UrlOpener>::Installation m_urlOpenerInstallation{&m_urlOpener};
    PlatformService<GlobalShortcuts>::Installation m_grabsInstallation{&m_grabs};
    PlatformService<Updater>::Installation m_updaterInstallation{&m_updater};

    // Shorthands for the two owners below, valid until the next init() replaces the objects.
    FakeShellCore *m_core = nullptr;
    AppState *m_appState = nullptr;
    std::unique_ptr<FakeShellCore> m_coreOwner;
    std::unique_ptr<AppState> m_appStateOwner;
};

// QTest calls this before each test function and again before each row of a data table, so rows do
// not see one another's core or counters.
void MenuViewTest::init()
{
    m_coreOwner = std::make_unique<FakeShellCore>();
    m_appStateOwner = std::make_unique<AppState>();
    m_core = m_coreOwner.get();
    m_appState = m_appStateOwner.get();
    // Some tests store an address and one turns checking off; both are put back here because these
    // fakes are shared.
    m_defaults.remove(ServiceSettings::serverHostKey);
    m_updater.setCanCheck(true);
}

// The caller declares the harness and keeps it in scope while it uses the menu. Target id 1
// against dismissed id 0 means that nothing has been dismissed yet.
QQuickItem *MenuViewTest::createMenu(ViewHarness &harness)
{
    QObject recorder;
    QObject capturer;
    return harness.create(QStringLiteral("MenuView"), {{QStringLiteral("core"), QVariant::fromValue<QObject *>(m_core)},
                                                       {QStringLiteral("appState"), QVariant::fromValue<QObject *>(m_appState)},
                                                       {QStringLiteral("screenRecorder"), QVariant::fromValue<QObject *>(&recorder)},
                                                       {QStringLiteral("screenshotCapturer"), QVariant::fromValue<QObject *>(&capturer)},
                                                       {QStringLiteral("meetingTargetId"), 1},
                                                       {QStringLiteral("dismissedMeetingTargetId"), 0}});
}

void MenuViewTest::listsTheItemsWithoutAMeeting()
{
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));
    // The prompt, its separator and the server note are absent from the list, as there is no
    // meeting and init() removed the stored address.
    QCOMPARE(shownItems(menu), (QStringList{"chatItem", "recordItem", "capturesItem", "screenshotsItem", "settingsItem",
                                            "updatesItem", "quitItem"}));
    QCOMPARE(textOf(menu, "chatItemText"), QStringLiteral("Show Corvane"));
    QCOMPARE(textOf(menu, "recordItemText"), QStringLiteral("Record"));

    m_core->isRecordingToolbarPresented = true;
    // The field was assigned directly, which sends no signal; without this line the text would
    // stay "Record".
    emit m_core->isRecordingToolbarPresentedChanged();
    QCOMPARE(textOf(menu, "recordItemText"), QStringLiteral("Stop recording"));
}

void MenuViewTest::promptsForAMeetingPresentAtFirstConstruction()
{
    // Set before the menu exists, so there is no change signal to react to: the view has to read
    // the target it starts with.
    m_core->setMeetingTarget(ScreenRecordingTarget::window(meetingWindow(7)));
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));
    // With the prompt shown, the record, captures, screenshots, settings and updates items are
    // hidden; chat and quit stay.
    QCOMPARE(shownItems(menu), (QStringList{"meetingPrompt", "chatItem", "promptSeparator", "quitItem"}));
    // The prompt is 340 wide inside the 6-point padding.
    QCOMPARE(findItem(menu, "meetingPrompt")->width(), 340.0);
}

void MenuViewTest::cancelHidesThePromptUntilTheTargetChanges()
{
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));
    QVERIFY(!menu->property("isPromptShown").toBool());

    m_core->setMeetingTarget(ScreenRecordingTarget::window(meetingWindow(7)));
    QVERIFY(menu->property("isPromptShown").toBool());

    QSignalSpy promptChanges(menu, SIGNAL(isPromptShownChanged()));
    clickItem(findItem(menu, "cancelMeetingButton"));
    QVERIFY(waitForCount(promptChanges, 1));
    QVERIFY(!menu->property("isPromptShown").toBool());
    // Cancel answers the prompt and leaves the menu open.
    QVERIFY(m_core->isMenuPresented);

    // The same meeting read again is no change.
    m_core->setMeetingTarget(ScreenRecordingTarget::window(meetingWindow(7)));
    // The fake sends its change signal for an equal target too, so the prompt stays hidden only if
    // the same meeting is not taken for a new one.
    QVERIFY(!menu->property("isPromptShown").toBool());
    // The meeting ends and another starts: two changes, the prompt is armed again.
    m_core->setMeetingTarget(std::nullopt);
    QVERIFY(!menu->property("isPromptShown").toBool());
    // A target of the other kind, with another id, has to raise the prompt just the same.
    m_core->setMeetingTarget(ScreenRecordingTarget::showPickerAndDisallowWindow(meetingWindow(9)));
    QVERIFY(menu->property("isPromptShown").toBool());
}

void MenuViewTest::captureClosesTheMenuAndRecordsTheMeeting()
{
    const ScreenRecordingTarget target = ScreenRecordingTarget::window(meetingWindow(7));
    m_core->setMeetingTarget(target);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));

    // The fake appends the target before it sends this signal, so the list can be read as soon as
    // the wait ends.
    QSignalSpy captures(m_core, &FakeShellCore::captureStarted);
    clickItem(findItem(menu, "captureMeetingButton"));
    QVERIFY(waitForCount(captures, 1));
    QVERIFY(!m_core->isMenuPresented);
    QCOMPARE(m_core->capturedTargets.size(), 1);
    // The target went into QML as a QVariant and came back through startCapture(); it has to keep
    // its type and its value on the way.
    QCOMPARE(m_core->capturedTargets.first().value<ScreenRecordingTarget>(), target);
    // Capture does not dismiss: the prompt is there when the menu opens again.
    QVERIFY(menu->property("isPromptShown").toBool());
}

void MenuViewTest::chatItemClosesTheMenuAndTogglesTheChat_data()
{
    QTest::addColumn<bool>("isThreadPresented");
    QTest::addColumn<QString>("text");
    // The text names what a click will do, the opposite of the present state.
    QTest::newRow("chat hidden") << false << "Show Corvane";
    QTest::newRow("chat shown") << true << "Hide Corvane";
}

void MenuViewTest::chatItemClosesTheMenuAndTogglesTheChat()
{
    QFETCH(bool, isThreadPresented);
    QFETCH(QString, text);
    m_core->isThreadPresented = isThreadPresented;
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));
    QCOMPARE(textOf(menu, "chatItemText"), text);

    QSignalSpy chatToggles(m_appState, &AppState::toggleChatCountChanged);
    clickItem(findItem(menu, "chatItem"));
    QVERIFY(waitForCount(chatToggles, 1));
    // The app state is new for each row, so exactly one toggle gives 1, and a click that also
    // touched recording would show in the next check.
    QCOMPARE(m_appState->toggleChatCount(), 1);
    QCOMPARE(m_appState->toggleRecordingCount(), 0);
    QVERIFY(!m_core->isMenuPresented);
}

void MenuViewTest::recordItemAlsoHidesAShownChat_data()
{
    QTest::addColumn<bool>("isThreadPresented");
    // The expected signals in order: the menu closes first, and a shown chat is toggled before the
    // recording.
    QTest::addColumn<QStringList>("writes");
    QTest::newRow("chat hidden") << false << QStringList{"menu closed", "recording"};
    QTest::newRow("chat shown") << true << QStringList{"menu closed", "chat", "recording"};
}

void MenuViewTest::recordItemAlsoHidesAShownChat()
{
    QFETCH(bool, isThreadPresented);
    QFETCH(QStringList, writes);
    m_core->isThreadPresented = isThreadPresented;
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));

    // All three signals write into one list, because separate spies would count them but not tell
    // their order.
    QStringList seen;
    connect(m_core, &FakeShellCore::isMenuPresentedChanged, this, [&] { seen.append("menu closed"); });
    connect(m_appState, &AppState::toggleChatCountChanged, this, [&] { seen.append("chat"); });
    connect(m_appState, &AppState::toggleRecordingCountChanged, this, [&] { seen.append("recording"); });
    // The recording toggle is last in both rows, so once it has come the earlier entries are in
    // the list.
    QSignalSpy recordingToggles(m_appState, &AppState::toggleRecordingCountChanged);
    clickItem(findItem(menu, "recordItem"));
    QVERIFY(waitForCount(recordingToggles, 1));
    QCOMPARE(seen, writes);
    QCOMPARE(m_appState->toggleRecordingCount(), 1);
}

void MenuViewTest::linksOpenTheCapturesPageAndTheDocumentsFolder()
{
    // An override is stored on purpose: it makes the built-in address and the user's address
    // differ, so that the check below can tell which one was opened.
    m_defaults.setString(ServiceSettings::serverHostKey, QStringLiteral("http://127.0.0.1:3000"));
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));
    // The opener's log is shared by all tests; skipping the entries up to here leaves those of the
    // two clicks.
    const qsizetype before = m_urlOpener.openedUrls().size();

    clickItem(findItem(menu, "capturesItem"));
    clickItem(findItem(menu, "screenshotsItem"));
    // Runs what the clicks may have queued before the log is read.
    QCoreApplication::processEvents();

    // The built-in address, not the user's override; the window stays open.
    const QList<QUrl> opened = m_urlOpener.openedUrls().mid(before);
    // In the order of the clicks: the captures page, then the folder.
    QCOMPARE(opened, (QList<QUrl>{QUrl(QString::fromUtf8(BuildConfig::defaultServerHost)),
                                  QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))}));
    QVERIFY(m_core->isMenuPresented);
}

void MenuViewTest::notesAnOverriddenServerAddress_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("note");
    // The optional keeps "nothing stored" apart from "stored but empty". The second counts as an
    // override and shows the note with nothing after its fixed words.
    QTest::newRow("absent") << std::optional<QString>() << QString();
    QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("API host is set to ");
    QTest::newRow("address") << std::optional<QString>(QStringLiteral("https://staging.example"))
                             << QStringLiteral("API host is set to https://staging.example");
}

void MenuViewTest::notesAnOverriddenServerAddress()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, note);
    // In the "absent" row the key stays removed, as init() left it.
    if (stored)
        m_defaults.setString(ServiceSettings::serverHostKey, *stored);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));
    // The note is shown exactly when a value is stored; its text is compared only then, so the
    // note column of the "absent" row is not used.
    QCOMPARE(isShown(findItem(menu, "serverHostNote")), stored.has_value());
    if (stored)
        QCOMPARE(textOf(menu, "serverHostNote"), note);
}

void MenuViewTest::versionText_data()
{
    QTest::addColumn<std::optional<QString>>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("build version") << std::optional<QString>(QStringLiteral("0.1.0")) << QStringLiteral("v0.1.0");
    QTest::newRow("no version") << std::optional<QString>() << QStringLiteral("Unknown version");
}

void MenuViewTest::versionText()
{
    QFETCH(std::optional<QString>, version);
    QFETCH(QString, text);
    // First the formatting function alone, then the same text as the view shows it from the
    // application's version.
    QCOMPARE(MenuActions::appVersionString(version), text);

    // No version is passed on as an empty one, which the view has to show as "Unknown version".
    QCoreApplication::setApplicationVersion(version.value_or(QString()));
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));
    QCOMPARE(textOf(menu, "versionText"), text);
}

void MenuViewTest::showsTheGlobalShortcuts()
{
    // The shortcuts are shared by the whole process, so the test sets both starting points itself.
    // reset() brings back the default, while std::nullopt takes the shortcut away.
    KeyboardShortcuts::shared().reset(ShortcutNames::toggleChat());
    KeyboardShortcuts::shared().setShortcut(ShortcutNames::startRecording(), std::nullopt);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));
    // Native key names differ between platforms, so the expected text is made by the same
    // conversion.
    QCOMPARE(textOf(menu, "chatShortcutText"), QKeySequence(ShortcutNames::toggleChat().defaultShortcut).toString(QKeySequence::NativeText));
    // A shortcut the user removed shows nothing.
    QCOMPARE(textOf(menu, "recordShortcutText"), QString());

    // Changed in the settings while the menu is closed: read again when it opens.
    const QKeyCombination changed(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J);
    // Closing, changing and opening happen in this order, so that the new keys can only be picked
    // up by the opening. The signals are sent by hand because the fields are assigned directly.
    m_core->isMenuPresented = false;
    emit m_core->isMenuPresentedChanged();
    KeyboardShortcuts::shared().setShortcut(ShortcutNames::toggleChat(), changed);
    // Now the opposite case: the removed shortcut comes back with its default and has to appear.
    KeyboardShortcuts::shared().reset(ShortcutNames::startRecording());
    m_core->isMenuPresented = true;
    emit m_core->isMenuPresentedChanged();
    QCOMPARE(textOf(menu, "chatShortcutText"), QKeySequence(changed).toString(QKeySequence::NativeText));
    QCOMPARE(textOf(menu, "recordShortcutText"),
             QKeySequence(ShortcutNames::startRecording().defaultShortcut).toString(QKeySequence::NativeText));
    // Leaves the shared shortcut at its default for what runs later in this process.
    KeyboardShortcuts::shared().reset(ShortcutNames::toggleChat());
}

void MenuViewTest::updatesItemFollowsTheUpdater()
{
    // Set before the menu is created, so the item has to start disabled.
    m_updater.setCanCheck(false);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *menu = createMenu(harness);
    QVERIFY2(menu, qPrintable(harness.errors()));
    QQuickItem *item = findItem(menu, "updatesItem");
    QVERIFY(!item->isEnabled());
    clickItem(item);
    // A click on the disabled item must not reach the updater.
    QCOMPARE(m_updater.checkCount(), 0);

    // Read again when the menu opens.
    m_updater.setCanCheck(true);
    m_core->isMenuPresented = false;
    emit m_core->isMenuPresentedChanged();
    m_core->isMenuPresented = true;
    emit m_core->isMenuPresentedChanged();
    QVERIFY(item->isEnabled());
    clickItem(item);
    // One in total: the first click did nothing and the second asked once.
    QCOMPARE(m_updater.checkCount(), 1);
}

// Sizes the window once by hand and connects nothing to the view's implicit size, so any later
// growth has to come from the view itself.
void MenuViewTest::openWindowFollowsThePrompt()
{
    // The tray window is sized once, when it opens, as MenuBarExtra does.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // No window is handed over as a property; the view has to find the one it is placed in.
    component.setData("import Corvane.Shell\nMenuView {}\n", QUrl());
    QObject recorder;
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{"core", QVariant::fromValue<QObject *>(m_core)}, {"appState", QVariant::fromValue<QObject *>(m_appState)},
         {"screenRecorder", QVariant::fromValue<QObject *>(&recorder)}, {"screenshotCapturer", QVariant::fromValue<QObject *>(&recorder)},
         {"meetingTargetId", 1}, {"dismissedMeetingTargetId", 0}}));
    auto *menu = qobject_cast<QQuickItem *>(object.get());
    QVERIFY2(menu, qPrintable(component.errorString()));
    QQuickWindow window;
    menu->setParentItem(window.contentItem());
    // Kept to prove at the end that the size did change. Rounding up keeps a fractional implicit
    // size from being cut.
    const QSize closedSize(qCeil(menu->implicitWidth()), qCeil(menu->implicitHeight()));
    menu->setSize(closedSize);
    window.resize(closedSize);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The layout takes the prompt's size when it is next polished.
    QSignalSpy widthChanges(&window, &QWindow::widthChanged);
    m_core->setMeetingTarget(ScreenRecordingTarget::window(meetingWindow(3)));
    // Runs the event loop until the resize comes, since it may follow the new target with a delay.
    QVERIFY(waitForCount(widthChanges, 1));
    QCOMPARE(window.size(), QSize(qCeil(menu->implicitWidth()), qCeil(menu->implicitHeight())));
    // The prompt's 340 and the padding of 6 on both sides, 352 in all.
    QCOMPARE(window.width(), 340 + 12);
    // The item has to grow with its window, or the prompt would be laid out in the old size.
    QCOMPARE(menu->size(), QSizeF(window.size()));
    QVERIFY(window.size() != closedSize);
}

// Supplies main() with an application object and runs the private slots as tests, in declared
// order; a slot ending in _data fills the table of its namesake.
QTEST_MAIN(MenuViewTest)
#include "tst_menuview.moc"
