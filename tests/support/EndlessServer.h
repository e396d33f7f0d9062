#pragma once

#include <QHash>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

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
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
            if (m_answering.contains(socket) && socket->bytesToWrite() < chunk.size())
                writeChunk(socket);
        });
    }

    void writeChunk(QTcpSocket *socket) { socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n"); }

    const QByteArray chunk = QByteArray(16 * 1024, 'z');
    int m_status;
    QHash<QTcpSocket *, QByteArray> m_request;
    QSet<QTcpSocket *> m_answering;
    // Last, so that it goes first: its sockets still find the state above when they close.
    QTcpServer m_server;
};
