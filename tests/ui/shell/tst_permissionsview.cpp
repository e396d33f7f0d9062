/*
 * Drives the permissions window with real clicks while fakes stand in for the desktop's services.
 * init() installs a fresh DesktopLikePermissions and sets each permission to refused; a test then
 * adjusts the fakes, builds the view and presses through pressAllow(). A press reaches request(),
 * which reads or changes the same fakes the view shows, and the answer comes back through the
 * event loop as statusChanged. The tests then look at buttons, alerts, opened settings pages and
 * the window's visibility. Fakes must be set before createView() wherever the test is about what
 * the view shows at first.
 */
#include "QuickItemHelpers.h"
#include "ViewHarness.h"

#include "base/PlatformService.h"
#include "platform/accessibility/fake/FakeAccessibility.h"
#include "platform/audio/fake/FakeCaptureDeviceAuthorization.h"
#include "platform/desktop/Permissions.h"
#include "platform/desktop/fake/FakeSettingsPanes.h"
#include "platform/reporting/fake/FakeAlertPresenter.h"
#include "platform/screen/fake/FakeShareableContent.h"
#include "platform/speech/fake/FakeSpeechRecognizerBackend.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// In a static build this pulls the QML plugin into the executable; without the reference the
// linker may drop it and the import fails.
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

using Status = CaptureDeviceAuthorization::Status;
using SpeechStatus = SpeechRecognizerBackend::AuthorizationStatus;

// Asks the way the desktop does: AT-SPI can be switched on or not; screen capture, the microphone
// and the speech model are what they are. Answers on a later turn, as the desktop's services do.
class DesktopLikePermissions final : public Permissions
{
public:
    // Keeps references, not copies, so a later setGranted() changes what request() answers. The
    // fakes must outlive this object.
    DesktopLikePermissions(FakeShareableContent &screen, FakeAccessibility &accessibility, FakeCaptureDeviceAuthorization &microphone,
                           FakeSpeechRecognizerBackend &speech)
        : m_screen(screen), m_accessibility(accessibility), m_microphone(microphone), m_speech(speech)
    {
    }

    void request(Permission permission, std::function<void(bool)> completion) override
    {
        // Noted before the outcome is known, so refused requests are counted too.
        requested.append(permission);
        bool granted = false;
        switch (permission) {
        case Permission::screenCapture:
            granted = m_screen.hasScreenCaptureAccess();
            break;
        case Permission::accessibility:
            // The one case that changes a fake: the grant has to be in place before the completion
            // runs, so that a status read from there already finds it trusted.
            if (accessibilityCanBeEnabled)
                m_accessibility.setProcessTrusted(true);
            granted = accessibilityCanBeEnabled;
            break;
        case Permission::microphone:
            // Any status but authorized answers false, so notDetermined is refused here just like
            // denied.
            granted = m_microphone.audioAuthorizationStatus() == Status::authorized;
            break;
        case Permission::speechRecognition:
            granted = m_speech.authorizationStatus() == SpeechStatus::authorized;
            break;
        }
        // The answer is fixed now and delivered later: completion and granted are copied into the
        // lambda. As it does not capture this, a call still queued stays valid after init() has
        // replaced the object.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [completion, granted] { completion(granted); }, Qt::QueuedConnection);
    }

    // Stands for a desktop that refuses AT-SPI until a test sets it to true.
    bool accessibilityCanBeEnabled = false;
    // The requests in the order they were made, repeats included.
    QList<Permission> requested;

private:
    FakeShareableContent &m_screen;
    FakeAccessibility &m_accessibility;
    FakeCaptureDeviceAuthorization &m_microphone;
    FakeSpeechRecognizerBackend &m_speech;
};

// The order matches the parameters of setGranted() and the lists in
// columnsShowAllowOrEnabled_data(): index 0 is the screen, 3 is speech.
const QStringList columns{"screenColumn", "accessibilityColumn", "microphoneColumn", "speechColumn"};

} // namespace

class PermissionsViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void columnsShowAllowOrEnabled_data();
    void columnsShowAllowOrEnabled();
    void screenRecordingExplainsOnTheSecondPress();
    void accessibilityIsSwitchedOnOrExplained();
    void microphoneOpensTheSoundSettingsWhenThereIsNoSource();
    void speechRecognitionNamesTheModelPackage();
    void closesWhenTheLastPermissionIsGranted();
    void closesAtOnceWhenEverythingIsGranted();
    void closeButtonClosesTheWindow();

private:
    QQuickItem *createView(ViewHarness &harness);
    void setGranted(bool screen, bool accessibility, bool microphone, bool speech);
    // Looks inside the named column because the columns use the same object names for their
    // buttons.
    QQuickItem *allowButton(QQuickItem *view, const QString &column);
    void pressAllow(QQuickItem *view, const QString &column);

    // Declared ahead of the installations below, which take their addresses: members are built in
    // this order and destroyed in reverse, so each fake outlives its installation.
    FakeShareableContent m_screen;
    FakeAccessibility m_accessibility;
    FakeCaptureDeviceAuthorization m_microphone;
    FakeSpeechRecognizerBackend m_speech;
    FakeAlertPresenter m_alerts;
    FakeSettingsPanes m_panes;
    // Rebuilt by init(), which starts each test with an empty request list and AT-SPI not
    // switchable.
    std::unique_ptr<DesktopLikePermissions> m_permissions;
    std::unique_ptr<PlatformService<Permissions>::Installation> m_permissionsInstallation;
    PlatformService<ShareableContent>::Installation m_screenInstallation{&m_screen};
    PlatformService<Accessibility>::Installation m_accessibilityInstallation{&m_accessibility};
    PlatformService<CaptureDeviceAuthorization>::Installation m_microphoneInstallation{&m_microphone};
    PlatformService<SpeechRecognizerBackend>::Installation m_speechInstallation{&m_speech};
    PlatformService<AlertPresenter>::Installation m_alertsInstallation{&m_alerts};
    PlatformService<SettingsPanes>::Installation m_panesInstallation{&m_panes};
};

void PermissionsViewTest::init()
{
    // The installation was given a raw pointer to the old object, so it goes first; the assignment
    // below deletes that object. On the first run both pointers are null and this does nothing.
    m_permissionsInstallation.reset();
    m_permissions = std::make_unique<DesktopLikePermissions>(m_screen, m_accessibility, m_microphone, m_speech);
    m_permissionsInstallation = std::make_unique<PlatformService<Permissions>::Installation>(m_permissions.get());
    // Assigned in place, so the address given to the installation stays the same while the alerts
    // of the previous test are gone.
    m_alerts = FakeAlertPresenter();
    m_panes = FakeSettingsPanes();
    setGranted(false, false, false, false);
}

void PermissionsViewTest::setGranted(bool screen, bool accessibility, bool microphone, bool speech)
{
    m_screen.setScreenCaptureAccess(screen);
    m_accessibility.setProcessTrusted(accessibility);
    // Refused means denied, not notDetermined. The microphone test depends on the difference:
    // denied brings up an alert, notDetermined only a request.
    m_microphone.setStatus(microphone ? Status::authorized : Status::denied);
    m_speech.setAuthorizationStatus(speech ? SpeechStatus::authorized : SpeechStatus::denied);
}

QQuickItem *PermissionsViewTest::createView(ViewHarness &harness)
{
    // The view gets the harness's window as a property, which lets it close that window itself.
    return harness.create(QStringLiteral("PermissionsView"), {{QStringLiteral("window"), QVariant::fromValue<QObject *>(harness.window())}});
}

QQuickItem *PermissionsViewTest::allowButton(QQuickItem *view, const QString &column)
{
    return findItem(findItem(view, column), QStringLiteral("allowButton"));
}

void PermissionsViewTest::pressAllow(QQuickItem *view, const QString &column)
{
    QObject *controller = view->findChild<QObject *>(QStringLiteral("permissionsController"));
    QVERIFY(controller);
    // Set up before the click so that no signal is missed. The string form of SIGNAL is needed
    // because the controller is known here only as a QObject.
    QSignalSpy updates(controller, SIGNAL(statusChanged()));
    clickItem(allowButton(view, column));
    // The answer is queued, so the event loop has to run before the caller may look at alerts or
    // columns. The update is awaited after refusals as well as grants.
    QVERIFY(waitForCount(updates, 1));
}

void PermissionsViewTest::columnsShowAllowOrEnabled_data()
{
    QTest::addColumn<QList<bool>>("granted");
    // Each list reads screen, accessibility, microphone, speech. Four times true is not a row,
    // since the window closes itself then; closesAtOnceWhenEverythingIsGranted() covers that.
    QTest::newRow("none") << QList<bool>{false, false, false, false};
    QTest::newRow("screen and speech") << QList<bool>{true, false, false, true};
    QTest::newRow("all but the microphone") << QList<bool>{true, true, false, true};
}

void PermissionsViewTest::columnsShowAllowOrEnabled()
{
    QFETCH(QList<bool>, granted);
    // Comes before the view is built, so the columns are checked in their first state, without any
    // press.
    setGranted(granted[0], granted[1], granted[2], granted[3]);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    for (int index = 0; index < columns.size(); ++index) {
        QQuickItem *column = findItem(view, columns[index]);
        QVERIFY(column);
        // Exactly one of the two buttons shows. For "screen and speech", columns 0 and 3 show
        // enabledButton and columns 1 and 2 show allowButton.
        QCOMPARE(isShown(findItem(column, "enabledButton")), granted[index]);
        QCOMPARE(isShown(findItem(column, "allowButton")), !granted[index]);
        // Checked for hidden ones too: enabledButton only tells the state and can never be
        // pressed.
        QVERIFY(!findItem(column, "enabledButton")->isEnabled());
    }
}

void PermissionsViewTest::screenRecordingExplainsOnTheSecondPress()
{
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));

    pressAllow(view, "screenColumn");
    QVERIFY(m_alerts.presentedAlerts().isEmpty());
    pressAllow(view, "screenColumn");
    pressAllow(view, "screenColumn");
    // Three presses, two alerts: the first only asks, the second and third each explain.
    QCOMPARE(m_alerts.presentedAlerts().size(), 2);
    QCOMPARE(m_alerts.presentedAlerts().first().messageText, QStringLiteral("Corvane requires permission to capture screen contents"));
    QVERIFY(m_alerts.presentedAlerts().first().informativeText.contains(QStringLiteral("X11")));
    // An X11 session is no setting: nothing to open.
    QVERIFY(m_panes.opened().isEmpty());
    // Still refused, so the column goes on offering the button.
    QVERIFY(isShown(allowButton(view, "screenColumn")));
}

void PermissionsViewTest::accessibilityIsSwitchedOnOrExplained()
{
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));

    // AT-SPI cannot be switched on: the first press only asks, later ones explain and open the page.
    pressAllow(view, "accessibilityColumn");
    QVERIFY(m_alerts.presentedAlerts().isEmpty());
    pressAllow(view, "accessibilityColumn");
    QCOMPARE(m_alerts.presentedAlerts().size(), 1);
    QCOMPARE(m_alerts.presentedAlerts().first().messageText, QStringLiteral("Corvane requires your permission to use Accessibility APIs"));
    // Exactly one page after two presses, so the first one opened nothing.
    QCOMPARE(m_panes.opened(), QList<SettingsPanes::Pane>{SettingsPanes::Pane::accessibility});

    // Now it can: the press switches it on and the column shows Enabled.
    m_permissions->accessibilityCanBeEnabled = true;
    pressAllow(view, "accessibilityColumn");
    // Still the one alert from before: a press that is granted explains nothing. The window stays
    // open, as the other three permissions are refused.
    QCOMPARE(m_alerts.presentedAlerts().size(), 1);
    QVERIFY(isShown(findItem(findItem(view, "accessibilityColumn"), "enabledButton")));
}

void PermissionsViewTest::microphoneOpensTheSoundSettingsWhenThereIsNoSource()
{
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));

    pressAllow(view, "microphoneColumn");
    // Unlike the screen and accessibility columns, a denied microphone is explained on the very
    // first press.
    QCOMPARE(m_alerts.presentedAlerts().size(), 1);
    QCOMPARE(m_alerts.presentedAlerts().first().messageText, QStringLiteral("Corvane requires your permission to talk to the assistant"));
    QCOMPARE(m_panes.opened(), QList<SettingsPanes::Pane>{SettingsPanes::Pane::sound});
    // The request is made after the alert too.
    QCOMPARE(m_permissions->requested, QList<Permissions::Permission>{Permissions::Permission::microphone});

    // Not decided yet: only the request.
    m_microphone.setStatus(Status::notDetermined);
    pressAllow(view, "microphoneColumn");
    // The count stays at 1 while the requests rise to 2. The fake refuses this request as well,
    // yet that alone brings up no alert.
    QCOMPARE(m_alerts.presentedAlerts().size(), 1);
    QCOMPARE(m_permissions->requested.size(), 2);
}

void PermissionsViewTest::speechRecognitionNamesTheModelPackage()
{
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));

    pressAllow(view, "speechColumn");
    QCOMPARE(m_alerts.presentedAlerts().size(), 1);
    QCOMPARE(m_alerts.presentedAlerts().first().messageText, QStringLiteral("Corvane requires your permission to transcribe speech"));
    QVERIFY(m_alerts.presentedAlerts().first().informativeText.contains(QStringLiteral("pocketsphinx-en-us")));
    // A missing package cannot be put right on a settings page, so the alert is the only help
    // given.
    QVERIFY(m_panes.opened().isEmpty());
    QCOMPARE(m_permissions->requested, QList<Permissions::Permission>{Permissions::Permission::speechRecognition});
}

void PermissionsViewTest::closesWhenTheLastPermissionIsGranted()
{
    setGranted(true, false, true, true);
    m_permissions->accessibilityCanBeEnabled = true;
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    QSignalSpy visibility(harness.window(), &QWindow::visibleChanged);
    // With accessibility still missing, the window has to stay open by itself. The 200 ms let a
    // mistaken close happen before the press, where it would otherwise pass for the right one.
    QVERIFY(!visibility.wait(200));
    QVERIFY(harness.window()->isVisible());

    pressAllow(view, "accessibilityColumn");
    // The window may close later than the statusChanged that pressAllow() waited for, so this is
    // awaited separately.
    QVERIFY(waitForCount(visibility, 1));
    QVERIFY(!harness.window()->isVisible());
}

void PermissionsViewTest::closesAtOnceWhenEverythingIsGranted()
{
    setGranted(true, true, true, true);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    // One turn after it was shown; the harness's wait for the exposure may already have run it.
    QSignalSpy visibility(harness.window(), &QWindow::visibleChanged);
    // Waiting without this check would time out when the window has closed already, as the spy
    // sees only changes made after it was set up.
    if (harness.window()->isVisible())
        QVERIFY(visibility.wait());
    QVERIFY(!harness.window()->isVisible());
}

void PermissionsViewTest::closeButtonClosesTheWindow()
{
    // Two permissions are left refused so that the window does not close on its own and the button
    // alone accounts for it.
    setGranted(false, false, true, true);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *view = createView(harness);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *close = findItem(view, "permissionsCloseButton");
    // The button must be announced by this name to assistive technology, not just be clickable.
    QVERIFY(accessibleNames(harness.window(), QAccessible::Button).contains(QStringLiteral("Close")));
    clickItem(close);
    QVERIFY(!harness.window()->isVisible());
}

// Runs the private slots in order of declaration, with init() before each one and before each data
// row. The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(PermissionsViewTest)
#include "tst_permissionsview.moc"
