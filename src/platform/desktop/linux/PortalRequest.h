#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One call of a desktop portal that answers through a request object: the caller names the
// request with a handle token, listens on the request's path before calling, and the portal
// sends Response(code, results) there (0 success, 1 cancelled by the user, 2 failed). Deletes
// itself after it has announced the answer.
class PortalRequest : public QObject
{
    Q_OBJECT

public:
    enum Code : uint { success = 0, cancelled = 1, failed = 2 };

    // Sends `call` with `options` (and the handle token in them) appended as its last argument.
    static PortalRequest *send(const QDBusConnection &connection, QDBusMessage call, QVariantMap options, QObject *parent = nullptr);

    // The path at which a portal answers a request that this connection names `token`.
    static QString requestPath(const QDBusConnection &connection, const QString &token);
    // A token of this process not used before.
    static QString newToken();

signals:
    void responded(uint code, const QVariantMap &results);

private:
    PortalRequest(const QDBusConnection &connection, QObject *parent);

    Q_SLOT void handleResponse(uint code, const QVariantMap &results);
    void listen(const QString &path);
    void finish(uint code, const QVariantMap &results);

    QDBusConnection m_connection;
    QString m_path;
    bool m_finished = false;
};
