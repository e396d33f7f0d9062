/*
 * Plays the portal on a private bus connection whose calls are handled on the object's own thread.
 * Tests set properties, script responses and read records from other threads, so the state they
 * share with answer() is guarded by one mutex. A request is recorded, matched with a scripted or
 * default response, announced through called(), and then answered with a reply and a Response
 * signal. Held signals wait in a list until sendHeldResponses() posts their sending to the
 * portal's thread.
 */
#include "FakeScreenCastPortal.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QMetaObject>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Turns a unique bus name into the form used in portal object paths: ":1.42" becomes "1_42".
QString senderPart(const QString &sender)
{
    QString part = sender.mid(1);
    part.replace(QLatin1Char('.'), QLatin1Char('_'));
    return part;
}

// One entry of the streams result, a(ua{sv}).
struct StreamEntry
{
    uint32_t nodeId = 0;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const StreamEntry &entry)
{
    argument.beginStructure();
    argument << entry.nodeId << entry.properties;
    argument.endStructure();
    return argument;
}

// Registering the type with QtDBus takes both operators, even though entries are only sent here.
const QDBusArgument &operator>>(const QDBusArgument &argument, StreamEntry &entry)
{
    argument.beginStructure();
    argument >> entry.nodeId >> entry.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro specialises a template of the global namespace, so the unnamed namespace is closed
// before it and reopened after.
Q_DECLARE_METATYPE(StreamEntry)

namespace {

// One monitor of 1280x720.
QVariant streamsResult(uint32_t nodeId)
{
    // QtDBus can only marshal the list once both types are registered; registering them again on
    // later calls does no harm.
    qDBusRegisterMetaType<StreamEntry>();
    qDBusRegisterMetaType<QList<StreamEntry>>();
    QDBusArgument size;
    size.beginStructure();
    size << 1280 << 720;
    size.endStructure();
    const QVariantMap properties{{QStringLiteral("source_type"), 1u}, {QStringLiteral("size"), QVariant::fromValue(size)}};
    return QVariant::fromValue(QList<StreamEntry>{StreamEntry{nodeId, properties}});
}

} // namespace

FakeScreenCastPortal::FakeScreenCastPortal()
    : m_service(QStringLiteral("app.corvane.FakePortal.p%1").arg(QCoreApplication::applicationPid()))
{
    // The thread must be running before the blocking call below, which waits for its event loop to
    // run the closure. When the constructor returns, the setup on the bus has been carried out.
    m_thread.start();
    moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_service));
            // SubPath also brings in calls to paths below the desktop object, such as Close on a
            // session. The object is registered before the name, so a caller that finds the name
            // finds the object too.
            m_bus->registerVirtualObject(desktopPath, this, QDBusConnection::SubPath);
            m_bus->registerService(m_service);
        },
        Qt::BlockingQueuedConnection);
}

FakeScreenCastPortal::~FakeScreenCastPortal()
{
    // The connection is taken down on the thread that uses it, while its loop still runs.
    // Destroying the portal from that same thread would deadlock here.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bus->unregisterService(m_service);
            m_bus->unregisterObject(desktopPath, QDBusConnection::UnregisterTree);
            m_bus.reset();
            QDBusConnection::disconnectFromBus(m_service);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    // A QThread must not be destroyed while it runs.
    m_thread.wait();
}

void FakeScreenCastPortal::setProperties(uint32_t version, uint32_t sourceTypes, uint32_t cursorModes)
{
    QMutexLocker lock(&m_mutex);
    m_version = version;
    m_sourceTypes = sourceTypes;
    m_cursorModes = cursorModes;
}

void FakeScreenCastPortal::script(const QString &method, Response response)
{
    QMutexLocker lock(&m_mutex);
    // Responses of one method are used up in the order they were scripted, one per request.
    m_script[method].append(std::move(response));
}

void FakeScreenCastPortal::holdResponses(const QString &method)
{
    QMutexLocker lock(&m_mutex);
    m_holding.append(method);
}

void FakeScreenCastPortal::sendHeldResponses()
{
    // Running on the portal's thread keeps this from interleaving with answer(). Holding ends for
    // every method at once, so later requests get their Response directly.
    QMetaObject::invokeMethod(this, [this] {
        QList<QDBusMessage> held;
        {
            QMutexLocker lock(&m_mutex);
            m_holding.clear();
            // The list is emptied as it is taken, so a second call does not send the same signals
            // again.
            held = std::exchange(m_held, {});
        }
        for (const QDBusMessage &signal : held)
            m_bus->send(signal);
    });
}

QList<FakeScreenCastPortal::Call> FakeScreenCastPortal::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QStringList FakeScreenCastPortal::closedSessions() const
{
    QMutexLocker lock(&m_mutex);
    return m_closedSessions;
}

void FakeScreenCastPortal::closeFromDesktop(const QString &session)
{
    QMetaObject::invokeMethod(this, [this, session] {
        QDBusMessage closed = QDBusMessage::createSignal(session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
        closed << QVariantMap();
        m_bus->send(closed);
    });
}

QString FakeScreenCastPortal::introspect(const QString &) const
{
    return {};
}

bool FakeScreenCastPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    answer(message, connection);
    // Returning true tells QtDBus that the message was dealt with, so it sends no error reply of
    // its own.
    return true;
}

void FakeScreenCastPortal::answer(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString member = message.member();
    // This call and the two cases after it return early: they have no Response signal, and they
    // neither appear in calls() nor emit called().
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("GetAll")) {
        QMutexLocker lock(&m_mutex);
        const QVariantMap properties{{QStringLiteral("version"), m_version},
                                     {QStringLiteral("AvailableSourceTypes"), m_sourceTypes},
                                     {QStringLiteral("AvailableCursorModes"), m_cursorModes}};
        connection.send(message.createReply(QVariant(properties)));
        return;
    }
    if (message.interface() == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
        QMutexLocker lock(&m_mutex);
        m_closedSessions.append(message.path());
        connection.send(message.createReply());
        return;
    }
    if (member == QLatin1String("OpenPipeWireRemote")) {
        const int descriptor = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(descriptor))));
        ::close(descriptor);
        return;
    }

    // The remaining methods carry their options as the last argument, so a call without arguments
    // breaks the precondition of constLast().
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().constLast());
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    // The caller can work out this path before it calls: sender ":1.42" with token "t1" gives
    // ".../request/1_42/t1".
    const QString requestPath = desktopPath + QStringLiteral("/request/%1/%2").arg(senderPart(message.service()), token);
    Response response;
    bool held = false;
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append({member, options});
        held = m_holding.contains(member);
        // A scripted response replaces the defaults entirely. Methods without a default here
        // succeed with empty results.
        if (!m_script[member].isEmpty()) {
            response = m_script[member].takeFirst();
        } else if (member == QLatin1String("CreateSession")) {
            response.results.insert(QStringLiteral("session_handle"),
                                    desktopPath + QStringLiteral("/session/%1/%2")
                                                      .arg(senderPart(message.service()),
                                                           options.value(QStringLiteral("session_handle_token")).toString()));
        } else if (member == QLatin1String("Start")) {
            response.results.insert(QStringLiteral("streams"), streamsResult(defaultNodeId));
            // The counter rises only for default Starts, so the first returns "token-1" and the
            // next "token-2".
            response.results.insert(QStringLiteral("restore_token"), restoreTokenOf(++m_sessions));
        }
    }
    // Only a scripted success can lack the handle here, since the default has already set one.
    if (member == QLatin1String("CreateSession") && response.code == 0 && !response.results.contains(QStringLiteral("session_handle")))
        response.results.insert(QStringLiteral("session_handle"), desktopPath + QStringLiteral("/session/x/scripted"));

    // Emitted with the mutex released, so a directly connected slot can use calls() without
    // deadlock. Nothing has been sent to the caller yet.
    emit called(member);
    // A failed call gets no Response signal, even when its method is held.
    if (!response.errorName.isEmpty()) {
        connection.send(message.createErrorReply(response.errorName, QStringLiteral("scripted failure")));
        return;
    }
    QDBusMessage signal = QDBusMessage::createTargetedSignal(message.service(), requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
    signal << response.code << response.results;
    const QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath)));
    // Holding takes precedence over beforeReply: the reply goes out now and the signal is stored.
    if (held) {
        connection.send(reply);
        QMutexLocker lock(&m_mutex);
        m_held.append(signal);
        return;
    }
    if (response.beforeReply) {
        connection.send(signal);
        connection.send(reply);
    } else {
        connection.send(reply);
        connection.send(signal);
    }
}
