#pragma once

#include "platform/desktop/Notifications.h"


// The freedesktop.org notification server on the session bus. Notifications are allowed when a
// server answers there; the desktop has no remote notifications, so no device token ever arrives.
class DBusNotifications final : public Notifications
{
public:
    explicit DBusNotifications(QString applicationName);

    void requestAuthorization(std::function<void(bool granted)> completion) override;
    void postLocalNotification(const QString &title, const QString &body) override;

private:
    QString m_applicationName;
};
