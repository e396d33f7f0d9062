/*
 * Turns a portal call and the Response signal that follows it into one responded() emission.
 * send() derives the request's path from the connection and a fresh token, listens there, and only
 * then calls, without blocking. An error reply or the Response, whichever comes first, ends in
 * finish(), which emits the answer and schedules the object's deletion.
 */
#include "platform/desktop/linux/PortalRequest.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusObjectPath>

#include <atomic>

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

PortalRequest::PortalRequest(const QDBusConnection &connection, QObject *parent) : QObject(parent), m_connection(connection) {}

QString PortalRequest::requestPath(const QDBusConnection &connection, const QString &token)
{
    // The path element is the unique bus name without its colon and with dots made underscores:
    // ":1.42" becomes "1_42".
    QString sender = connection.baseService();
    sender.remove(0, sender.startsWith(u':') ? 1 : 0).replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + u'/' + token;
}

QString PortalRequest::newToken()
{
    // Shared by all requests of the process, and atomic so that two threads do not draw the same
    // number.
    static std::atomic<int> counter = 0;
    return QStringLiteral("corvane%1").arg(++counter);
}

PortalRequest *PortalRequest::send(const QDBusConnection &connection, QDBusMessage call, QVariantMap options, QObject *parent)
{
    auto *request = new PortalRequest(connection, parent);
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribed before the call: a fast portal answers before the call's own reply arrives.
    request->listen(requestPath(connection, token));
    QList<QVariant> arguments = call.arguments();
    arguments.append(options);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(call), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            request->finish(failed, {{QStringLiteral("error"), reply.error().message()}});
            return;
        }
        // Portals before version 0.9 of the request contract chose the path themselves.
        if (reply.value().path() != request->m_path)
            request->listen(reply.value().path());
    });
    return request;
}

void PortalRequest::listen(const QString &path)
{
    // One path is listened on at a time: the old subscription goes before m_path is overwritten,
    // since finish() disconnects just the path held there.
    if (!m_path.isEmpty())
        m_connection.disconnect(QString(), m_path, requestInterface, QStringLiteral("Response"), this,
                                SLOT(handleResponse(uint, QVariantMap)));
    m_path = path;
    m_connection.connect(QString(), m_path, requestInterface, QStringLiteral("Response"), this, SLOT(handleResponse(uint, QVariantMap)));
}

void PortalRequest::handleResponse(uint code, const QVariantMap &results)
{
    finish(code, results);
}

void PortalRequest::finish(uint code, const QVariantMap &results)
{
    // An error reply and a Response can both get here; the flag lets the first through, so
    // responded() is emitted at most once.
    if (std::exchange(m_finished, true))
        return;
    m_connection.disconnect(QString(), m_path, requestInterface, QStringLiteral("Response"), this, SLOT(handleResponse(uint, QVariantMap)));
    emit responded(code, results);
    deleteLater();
}
