#include "platform/desktop/linux/DBusNotifications.h"

#include <QEventLoop>
#include <QTest>

#include <optional>

// Against the notification server of the test desktop; run once more with no session bus, where
// notifications are not allowed.
class TestDBusNotifications : public QObject
{
    Q_OBJECT

private slots:
    void authorizationFollowsTheNotificationServer()
    {
        const bool expectServer = !qEnvironmentVariableIsSet("CORVANE_EXPECT_NO_NOTIFICATION_SERVER");
        DBusNotifications notifications(QStringLiteral("Corvane test"));
        std::optional<bool> granted;
        QEventLoop answered;
        notifications.requestAuthorization([&](bool answer) {
            granted = answer;
            answered.quit();
        });
        if (!granted)
            answered.exec();
        QCOMPARE(granted, expectServer);
    }
};

QTEST_GUILESS_MAIN(TestDBusNotifications)
#include "tst_dbusnotifications.moc"
