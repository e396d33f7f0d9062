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
    void setResponseHandler(std::function<void(const QString &notificationDescription)> handler) override;

    int pendingRequests() const { return int(m_pending.size()); }
    // Hands `granted` to every request made so far.
    void answer(bool granted);
    const QList<QPair<QString, QString>> &posted() const { return m_posted; }
    // The user responds to the posted notification at `index`: the handler gets "<title>: <body>".
    void respond(qsizetype index);

private:
    QList<std::function<void(bool)>> m_pending;
    QList<QPair<QString, QString>> m_posted;
    std::function<void(const QString &)> m_responseHandler;
};
