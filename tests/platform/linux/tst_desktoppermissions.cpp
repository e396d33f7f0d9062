/*
 * Requests the screen capture permission twice in a simulated session and checks the answers and
 * the alerts shown. Fakes installed as platform services decide whether access exists and record
 * the alerts, while the kind of session comes from a made-up environment. The granted value
 * follows the access in each row; the session decides whether something is explained.
 */
#include "base/PlatformService.h"
#include "platform/desktop/linux/DesktopPermissions.h"
#include "platform/reporting/fake/FakeAlertPresenter.h"
#include "platform/screen/fake/FakeShareableContent.h"

#include <QTest>

// Asking for screen capture: an X11 session answers at once; a Wayland one, where the desktop
// asks at each recording, explains that instead.
class DesktopPermissionsTest : public QObject
{
    Q_OBJECT

private:
    static DesktopSession sessionOf(bool wayland)
    {
        // Starts empty, so variables of the session that runs the test cannot change the result.
        QProcessEnvironment environment;
        // Set in both cases, as with XWayland: the Wayland rows thereby also check that
        // WAYLAND_DISPLAY outweighs DISPLAY.
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":1"));
        if (wayland)
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
        return DesktopSession::fromEnvironment(environment);
    }

private slots:
    void screenCaptureRequest_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("access");
        // The titles of the alerts shown by a first and a second request.
        QTest::addColumn<QStringList>("explained");
        QTest::newRow("x11") << false << true << QStringList();
        QTest::newRow("x11 without access") << false << false << QStringList();
        // One title for each of the two requests: this explanation is repeated.
        QTest::newRow("wayland with the portal")
            << true << true << QStringList{QStringLiteral("Your desktop asks at each recording"), QStringLiteral("Your desktop asks at each recording")};
        // One title for two requests: the second is answered without another alert.
        QTest::newRow("wayland without the portal")
            << true << false << QStringList{QStringLiteral("Your desktop cannot share the screen")};
    }

    void screenCaptureRequest()
    {
        QFETCH(bool, wayland);
        QFETCH(bool, access);
        QFETCH(QStringList, explained);
        FakeShareableContent content;
        content.setScreenCaptureAccess(access);
        FakeAlertPresenter alerts;
        // Declared after the fakes they point to, so the installations are destroyed before them.
        const PlatformService<ShareableContent>::Installation contentInstallation(&content);
        const PlatformService<AlertPresenter>::Installation alertsInstallation(&alerts);
        DesktopPermissions permissions(sessionOf(wayland));

        QList<bool> answers;
        for (int asked = 1; asked <= 2; ++asked) {
            permissions.request(Permissions::Permission::screenCapture, [&answers](bool granted) { answers.append(granted); });
            // The answer comes on the GUI thread, never from within the call.
            QCOMPARE(answers.size(), asked - 1);
            // Runs the event loop until the answer arrives; the check just above has shown that it
            // had not come during the call.
            QTRY_COMPARE(answers.size(), asked);
        }
        QCOMPARE(answers, QList<bool>(2, access));
        QStringList titles;
        for (const AlertContent &alert : alerts.presentedAlerts()) {
            titles.append(alert.messageText);
            QCOMPARE(alert.style, AlertContent::Style::Informational);
            // Holds for both explanations, of which each needs only one of the two wordings.
            QVERIFY(alert.informativeText.contains(QLatin1String("portal")) || alert.informativeText.contains(QLatin1String("asks you")));
        }
        QCOMPARE(titles, explained);
    }
};

QTEST_GUILESS_MAIN(DesktopPermissionsTest)
#include "tst_desktoppermissions.moc"
