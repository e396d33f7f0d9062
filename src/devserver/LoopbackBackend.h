#pragma once

#include "HttpExchange.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class LoopbackConnection;

// A small HTTP/1.1 server on 127.0.0.1 for tests and local development. Requests are answered by
// the handler registered for their method and path (without query); unknown routes get 404. Every
// request is recorded. Runs on the thread it lives on.
class LoopbackBackend : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit LoopbackBackend(QObject *parent = nullptr);
    ~LoopbackBackend() override;

    // Port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>", no trailing slash.
    QString baseAddress() const;
    QUrl url(const QString &pathAndQuery) const;

    void setHandler(const QByteArray &method, const QString &path, Handler handler);
    // The same answer to every request of that route.
    void script(const QByteArray &method, const QString &path, const ScriptedReply &reply);

    // Request bodies beyond this many bytes are counted but not kept.
    void setBodyLimit(qint64 bytes) { m_bodyLimit = bytes; }

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;
    void clearRequests();

private:
    friend class LoopbackConnection;

    ScriptedReply answer(const RecordedRequest &request);
    void record(const RecordedRequest &request);

    QTcpServer m_server;
    QHash<QByteArray, Handler> m_handlers;
    qint64 m_bodyLimit = std::numeric_limits<qint64>::max();
    mutable QMutex m_requestsMutex;
    QList<RecordedRequest> m_requests;
};
