#pragma once

#include "platform/desktop/Notifications.h"

#include <QHash>
#include <QObject>

// The freedesktop.org notification server on the session bus. Notifications are allowed when a
// server answers there; the desktop has no remote notifications, so no device token ever arrives.
// The server's signals tell which of the notifications posted here the user opened or dismissed.
class DBusNotifications final : public QObject, public Notifications
{
    Q_OBJECT

public:
    explicit DBusNotifications(QString applicationName, QObject *parent = nullptr);

    void requestAuthorization(std::function<void(bool granted)> completion) override;
    void postLocalNotification(const QString &title, const QString &body) override;
    void setResponseHandler(std::function<void(const QString &notificationDescription)> handler) override;

private slots:
    void handleActionInvoked(uint id, const QString &actionKey);
    void handleNotificationClosed(uint id, uint reason);

private:
    QString m_applicationName;
    // The notifications posted here that the server still shows, by the server's id.
    QHash<uint, QString> m_shown;
    std::function<void(const QString &)> m_responseHandler;
};
