#pragma once

#include <QMetaObject>
#include <QNetworkReply>

#include <array>
#include <coroutine>

// Awaits the next news from a reply: its headers, more bytes, or its end. Ready at once when bytes
// are waiting or the reply has finished.
class ReplyEvent
{
public:
    explicit ReplyEvent(QNetworkReply *reply) : m_reply(reply) {}

    bool await_ready() const noexcept { return m_reply->isFinished() || m_reply->bytesAvailable() > 0; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        const auto resume = [this, awaiting] {
            for (const QMetaObject::Connection &connection : m_connections)
                QObject::disconnect(connection);
            awaiting.resume();
        };
        m_connections = {QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, resume),
                         QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, resume),
                         QObject::connect(m_reply, &QNetworkReply::finished, m_reply, resume)};
    }

    void await_resume() const noexcept {}

private:
    QNetworkReply *m_reply;
    std::array<QMetaObject::Connection, 3> m_connections;
};
