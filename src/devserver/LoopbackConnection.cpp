#include "LoopbackConnection.h"

#include "LoopbackBackend.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 411: return "Length Required";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

LoopbackConnection::LoopbackConnection(LoopbackBackend &backend, QTcpSocket *socket)
    : QObject(socket)
    , m_backend(backend)
    , m_socket(socket)
{
    connect(socket, &QTcpSocket::readyRead, this, &LoopbackConnection::readIncoming);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void LoopbackConnection::readIncoming()
{
    while (!m_replying) {
        if (!m_headParsed) {
            m_buffer.append(m_socket->readAll());
            if (!parseHead())
                return;
        } else {
            m_buffer.append(m_socket->read(m_bodyRemaining - m_buffer.size()));
        }

        // Take the body as it comes, keeping at most the backend's limit.
        const qint64 taken = qMin<qint64>(m_bodyRemaining, m_buffer.size());
        const qint64 room = m_backend.m_bodyLimit - m_request.body.size();
        if (room > 0)
            m_request.body.append(m_buffer.constData(), qMin(taken, room));
        m_request.bodySize += taken;
        m_bodyRemaining -= taken;
        m_buffer.remove(0, taken);
        if (m_bodyRemaining > 0) {
            if (m_socket->bytesAvailable() == 0)
                return;
            continue;
        }
        respond();
    }
}

bool LoopbackConnection::parseHead()
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    m_buffer.remove(0, end + 4);

    m_request = RecordedRequest();
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    m_request.method = requestLine.value(0);
    m_request.target = requestLine.value(1);
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray line = lines[index].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    m_bodyRemaining = m_request.header("Content-Length").toLongLong();
    m_headParsed = true;
    return true;
}

void LoopbackConnection::respond()
{
    m_headParsed = false;
    m_replying = true;
    m_backend.record(m_request);
    m_reply = m_backend.answer(m_request);
    if (m_reply.headDelayMs > 0)
        QTimer::singleShot(m_reply.headDelayMs, this, &LoopbackConnection::sendHead);
    else
        sendHead();
}

void LoopbackConnection::sendHead()
{
    const bool plain = m_reply.pieces.size() <= 1 && !m_reply.dropAfterPieces
                       && (m_reply.pieces.isEmpty() || m_reply.pieces.first().delayMs == 0);
    m_chunked = !plain;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_reply.status) + ' ' + reasonPhrase(m_reply.status) + "\r\n";
    for (const auto &[name, value] : m_reply.headers)
        head += name + ": " + value + "\r\n";
    if (m_chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(m_reply.pieces.isEmpty() ? 0 : m_reply.pieces.first().bytes.size()) + "\r\n";
    head += "\r\n";
    m_socket->write(head);
    sendPiece(0);
}

void LoopbackConnection::sendPiece(int index)
{
    if (index >= m_reply.pieces.size()) {
        finishReply();
        return;
    }
    const ScriptedReply::Piece &piece = m_reply.pieces[index];
    auto send = [this, index, socket = QPointer<QTcpSocket>(m_socket)] {
        if (!socket)
            return;
        const QByteArray &bytes = m_reply.pieces[index].bytes;
        if (m_chunked) {
            if (!bytes.isEmpty())
                m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        } else {
            m_socket->write(bytes);
        }
        m_socket->flush();
        sendPiece(index + 1);
    };
    if (piece.delayMs > 0)
        QTimer::singleShot(piece.delayMs, this, send);
    else
        send();
}

void LoopbackConnection::finishReply()
{
    if (m_reply.dropAfterPieces) {
        m_socket->flush();
        m_socket->abort();
        return;
    }
    if (m_chunked)
        m_socket->write("0\r\n\r\n");
    m_replying = false;
    if (m_socket->bytesAvailable() > 0 || !m_buffer.isEmpty())
        QMetaObject::invokeMethod(this, &LoopbackConnection::readIncoming, Qt::QueuedConnection);
}
