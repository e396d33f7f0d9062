#pragma once

#include "EndlessServer.h"

#include <QThread>

#include <memory>

// An endless server that answers from its own thread, so that it goes on sending while the
// thread under test is busy.
class EndlessServerThread
{
public:
    explicit EndlessServerThread(int status)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context, [this, status] { m_server = std::make_unique<EndlessServer>(status); },
            Qt::BlockingQueuedConnection);
    }

    ~EndlessServerThread()
    {
        QMetaObject::invokeMethod(&m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    EndlessServer &server() { return *m_server; }

private:
    QThread m_thread;
    std::unique_ptr<EndlessServer> m_server;
    // Runs the server's construction and destruction on the thread.
    QObject m_context;
};
