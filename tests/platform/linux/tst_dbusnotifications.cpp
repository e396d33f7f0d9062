#include "platform/desktop/linux/DBusNotifications.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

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

    // The user dismisses the notification on the test desktop's server (dunst): its description
    // reaches the handler once.
    void dismissalOfAPostedNotificationIsReported()
    {
        if (qEnvironmentVariableIsSet("CORVANE_EXPECT_NO_NOTIFICATION_SERVER"))
            QSKIP("no notification server");
        DBusNotifications notifications(QStringLiteral("Corvane test"));
        QStringList responses;
        QEventLoop responded;
        notifications.setResponseHandler([&](const QString &notification) {
            responses << notification;
            responded.quit();
        });
        notifications.postLocalNotification(QStringLiteral("Message content copied to clipboard"), QStringLiteral("Hello"));
        // The server shows it once it has taken the request, at a moment this process does not
        // see: dismiss until the dismissal arrives.
        QTimer dismiss;
        connect(&dismiss, &QTimer::timeout, this, [] { QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("close-all")}); });
        dismiss.start(100);
        QTimer::singleShot(10000, &responded, &QEventLoop::quit);
        responded.exec();
        dismiss.stop();
        QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
        QCoreApplication::processEvents();

        QCOMPARE(responses.size(), 1);
        QVERIFY2(responses.constFirst().contains(u"title \"Message content copied to clipboard\", body \"Hello\""),
                 qPrintable(responses.constFirst()));
        QVERIFY(responses.constFirst().endsWith(u", dismissed"));
    }
};

QTEST_GUILESS_MAIN(TestDBusNotifications)
#include "tst_dbusnotifications.moc"
