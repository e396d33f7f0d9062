#pragma once

#include "HttpExchange.h"

#include <QObject>
#include <QPointer>

class LoopbackBackend;
class QTcpSocket;

// One client connection: parses requests one after the other (keep-alive) and writes each answer,
// piece by piece, before reading the next request.
class LoopbackConnection final : public QObject
{
    Q_OBJECT

public:
    LoopbackConnection(LoopbackBackend &backend, QTcpSocket *socket);

private:
    void readIncoming();
    bool parseHead();
    void respond();
    void sendHead();
    void sendPiece(int index);
    void finishReply();

    LoopbackBackend &m_backend;
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    RecordedRequest m_request;
    bool m_headParsed = false;
    bool m_replying = false;
    qint64 m_bodyRemaining = 0;
    ScriptedReply m_reply;
    bool m_chunked = false;
};
