#pragma once

#include "platform/desktop/Notifications.h"

#include <QList>
#include <QPair>

// Answers authorization requests when the test says so; keeps posted notifications.
class FakeNotifications final : public Notifications
{
public:
    void requestAuthorization(std::function<void(bool granted)> completion) override;
    void postLocalNotification(const QString &title, const QString &body) override;

    int pendingRequests() const { return int(m_pending.size()); }
    // Hands `granted` to every request made so far.
    void answer(bool granted);
    const QList<QPair<QString, QString>> &posted() const { return m_posted; }

private:
    QList<std::function<void(bool)>> m_pending;
    QList<QPair<QString, QString>> m_posted;
};
