#include "LoopbackBackend.h"

#include "LoopbackConnection.h"

#include <QTcpSocket>

namespace {

QByteArray routeKey(const QByteArray &method, const QString &path)
{
    return method + ' ' + path.toUtf8();
}

} // namespace

LoopbackBackend::LoopbackBackend(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            new LoopbackConnection(*this, socket);
    });
}

LoopbackBackend::~LoopbackBackend() = default;

bool LoopbackBackend::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 LoopbackBackend::port() const
{
    return m_server.serverPort();
}

QString LoopbackBackend::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port());
}

QUrl LoopbackBackend::url(const QString &pathAndQuery) const
{
    return QUrl(baseAddress() + pathAndQuery);
}

void LoopbackBackend::setHandler(const QByteArray &method, const QString &path, Handler handler)
{
    m_handlers.insert(routeKey(method, path), std::move(handler));
}

void LoopbackBackend::script(const QByteArray &method, const QString &path, const ScriptedReply &reply)
{
    setHandler(method, path, [reply](const RecordedRequest &) { return reply; });
}

QList<RecordedRequest> LoopbackBackend::requests() const
{
    const QMutexLocker locker(&m_requestsMutex);
    return m_requests;
}

QList<RecordedRequest> LoopbackBackend::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : requests()) {
        if (request.method == method && request.path() == path)
            matching.append(request);
    }
    return matching;
}

void LoopbackBackend::clearRequests()
{
    const QMutexLocker locker(&m_requestsMutex);
    m_requests.clear();
}

ScriptedReply LoopbackBackend::answer(const RecordedRequest &request)
{
    QString path = request.path();
    auto handler = m_handlers.constFind(routeKey(request.method, path));
    // A route ending in "/*" answers every path below it.
    while (handler == m_handlers.cend() && path.lastIndexOf(u'/') > 0) {
        path = path.left(path.lastIndexOf(u'/'));
        handler = m_handlers.constFind(routeKey(request.method, path + QStringLiteral("/*")));
    }
    if (handler == m_handlers.cend())
        return ScriptedReply::text(404, "no route for " + request.method + ' ' + request.target);
    return (*handler)(request);
}

void LoopbackBackend::record(const RecordedRequest &request)
{
    const QMutexLocker locker(&m_requestsMutex);
    m_requests.append(request);
}
