#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWaitCondition>

// A server that never stops answering: every request gets the status and a chunked body without
// end, another chunk going out whenever the last one has left. It answers as soon as the request's
// head is in.
class EndlessServer : public QObject
{
public:
    explicit EndlessServer(int status) : m_status(status)
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("cannot listen on loopback");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString baseAddress() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()); }

    // From any thread: request bytes in, answer bytes out.
    qint64 received()
    {
        QMutexLocker locker(&m_countMutex);
        return m_received;
    }
    qint64 taken()
    {
        QMutexLocker locker(&m_countMutex);
        return m_taken;
    }

    // From any thread: whether the peers took `bytes` of answer within `milliseconds`. A client that
    // bounds what it buffers stops taking them once its buffers are full.
    bool waitUntilTaken(qint64 bytes, int milliseconds)
    {
        const QDeadlineTimer deadline(milliseconds);
        QMutexLocker locker(&m_countMutex);
        while (m_taken < bytes) {
            if (!m_takenChanged.wait(&m_countMutex, deadline))
                return false;
        }
        return true;
    }

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            // A later socket may get the same address.
            m_request.remove(socket);
            m_answering.remove(socket);
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray incoming = socket->readAll();
            {
                QMutexLocker locker(&m_countMutex);
                m_received += incoming.size();
            }
            if (m_answering.contains(socket)) // the rest of a request body
                return;
            m_request[socket] += incoming;
            if (!m_request[socket].contains("\r\n\r\n"))
                return;
            m_answering.insert(socket);
            socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\nContent-Type: text/plain\r\n"
                          "Transfer-Encoding: chunked\r\nSet-Cookie: accessToken=t\r\n\r\n");
            writeChunk(socket);
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket](qint64 written) {
            {
                QMutexLocker locker(&m_countMutex);
                m_taken += written;
            }
            m_takenChanged.wakeAll();
            if (m_answering.contains(socket) && socket->bytesToWrite() < chunk.size())
                writeChunk(socket);
        });
    }

    void writeChunk(QTcpSocket *socket) { socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n"); }

    const QByteArray chunk = QByteArray(16 * 1024, 'z');
    int m_status;
    QHash<QTcpSocket *, QByteArray> m_request;
    QSet<QTcpSocket *> m_answering;
    QMutex m_countMutex;
    QWaitCondition m_takenChanged;
    qint64 m_received = 0;
    qint64 m_taken = 0;
    // Last, so that it goes first: its sockets still find the state above when they close.
    QTcpServer m_server;
};
