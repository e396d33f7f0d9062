#include "platform/desktop/fake/FakeNotifications.h"

void FakeNotifications::requestAuthorization(std::function<void(bool granted)> completion)
{
    m_pending.append(std::move(completion));
}

void FakeNotifications::postLocalNotification(const QString &title, const QString &body)
{
    m_posted.append({title, body});
}

void FakeNotifications::answer(bool granted)
{
    const auto pending = std::exchange(m_pending, {});
    for (const auto &completion : pending)
        completion(granted);
}

void FakeNotifications::setResponseHandler(std::function<void(const QString &notificationDescription)> handler)
{
    m_responseHandler = std::move(handler);
}

void FakeNotifications::respond(qsizetype index)
{
    if (m_responseHandler)
        m_responseHandler(m_posted.at(index).first + QStringLiteral(": ") + m_posted.at(index).second);
}
