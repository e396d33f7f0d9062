#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <cstdint>
#include <memory>

// The ScreenCast portal's D-Bus contract, played on the session bus under a name of its own by
// a thread of its own (so that blocking calls to it get answered). Each request answers with the
// next scripted response of its method, success with the default results when none is left.
class FakeScreenCastPortal : public QDBusVirtualObject
{
    Q_OBJECT

public:
    struct Response
    {
        uint32_t code = 0;
        QVariantMap results;
        // Sends the Response before the method's reply, as a fast portal may.
        bool beforeReply = false;
        // Fails the call itself with this D-Bus error instead.
        QString errorName;
    };
    struct Call
    {
        QString method;
        QVariantMap options;
    };

    FakeScreenCastPortal();
    ~FakeScreenCastPortal() override;

    QString service() const { return m_service; }

    void setProperties(uint32_t version, uint32_t sourceTypes, uint32_t cursorModes);
    void script(const QString &method, Response response);
    // Requests of `method` get their reply, and their Response waits for sendHeldResponses(), as
    // behind a dialog that nobody closes.
    void holdResponses(const QString &method);
    void sendHeldResponses();
    // The node id and token that a successful Start returns when nothing else is scripted.
    static constexpr uint32_t defaultNodeId = 42;
    static QString restoreTokenOf(int session) { return QStringLiteral("token-%1").arg(session); }

    QList<Call> calls() const;
    QStringList closedSessions() const;
    // The desktop ends `session` (its Closed signal).
    void closeFromDesktop(const QString &session);

signals:
    // On the portal's thread, once the call of `method` is recorded.
    void called(const QString &method);

public:
    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    void answer(const QDBusMessage &message, const QDBusConnection &connection);

    QString m_service;
    QThread m_thread;
    std::unique_ptr<QDBusConnection> m_bus;
    mutable QMutex m_mutex;
    uint32_t m_version = 4;
    uint32_t m_sourceTypes = 3;
    uint32_t m_cursorModes = 7;
    QMap<QString, QList<Response>> m_script;
    QStringList m_holding;
    QList<QDBusMessage> m_held;
    QList<Call> m_calls;
    QStringList m_closedSessions;
    int m_sessions = 0;
};
