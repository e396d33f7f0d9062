/*
 * Drives one ScreenCast session of the desktop portal over D-Bus. start() runs the portal's three
 * requests in their required order, CreateSession, SelectSources and Start, and returns the
 * streams with an optional restore token; openPipeWireRemote() then gets the descriptor through
 * which those streams are read. The session handle and the closed flag are the shared state: the
 * handle marks a session as created, and the flag is set once, by whichever side ends it first.
 */
#include "platform/screen/linux/ScreenCastSession.h"

#include "diagnostics/TextError.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString screenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Unpacks the `streams` result of Start. A value that is missing or not an array gives an empty
// list, which start() turns into an error.
QList<ScreenCastSession::Stream> streamsOf(const QVariant &value)
{
    QList<ScreenCastSession::Stream> streams;
    // a(ua{sv}) arrives unparsed.
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType)
        return streams;
    argument.beginArray();
    while (!argument.atEnd()) {
        ScreenCastSession::Stream stream;
        QVariantMap properties;
        // Each element is a structure of the PipeWire node id and a property map. Reading moves a
        // cursor through the message, so each begin needs its matching end before the next
        // element.
        argument.beginStructure();
        argument >> stream.nodeId >> properties;
        argument.endStructure();
        // Reads a property made of two integers, such as a size of (1920, 1080). When it is absent
        // or not a structure, the stream's field stays at its default.
        const auto pair = [&properties](const char *key) -> std::optional<std::pair<int, int>> {
            const QDBusArgument value = properties.value(QString::fromLatin1(key)).value<QDBusArgument>();
            if (value.currentType() != QDBusArgument::StructureType)
                return std::nullopt;
            int first = 0;
            int second = 0;
            value.beginStructure();
            value >> first >> second;
            value.endStructure();
            return std::pair(first, second);
        };
        if (const auto size = pair("size"))
            stream.size = QSize(size->first, size->second);
        if (const auto position = pair("position"))
            stream.position = QPoint(position->first, position->second);
        // An absent source_type reads as 0.
        stream.sourceType = properties.value(QStringLiteral("source_type")).toUInt();
        streams.append(stream);
    }
    argument.endArray();
    return streams;
}

// Meant for codes other than success: 1 is the user's cancel, and anything else, such as 2, counts
// as a refusal.
ScreenCastSession::StartResult endedWith(uint32_t code)
{
    ScreenCastSession::StartResult result;
    result.outcome = code == PortalResponse::cancelled ? ScreenCastSession::Outcome::cancelled : ScreenCastSession::Outcome::refused;
    return result;
}

} // namespace

std::optional<ScreenCastCapabilities> ScreenCastCapabilities::read(const PortalAddress &portal)
{
    QDBusMessage message = QDBusMessage::createMethodCall(portal.service, QString::fromLatin1(PortalAddress::desktopPath),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    message << screenCastInterface;
    // Blocks the calling thread for up to five seconds.
    const QDBusReply<QVariantMap> reply = portal.bus.call(message, QDBus::Block, 5000);
    if (!reply.isValid() || !reply.value().contains(QStringLiteral("version")))
        return std::nullopt;
    // A property that the portal lacks reads as 0, so a portal without AvailableCursorModes is not
    // asked for an embedded cursor.
    return ScreenCastCapabilities{reply.value().value(QStringLiteral("version")).toUInt(),
                                  reply.value().value(QStringLiteral("AvailableSourceTypes")).toUInt(),
                                  reply.value().value(QStringLiteral("AvailableCursorModes")).toUInt()};
}

ScreenCastSession::ScreenCastSession(PortalAddress portal) : m_portal(std::move(portal)) {}

ScreenCastSession::~ScreenCastSession()
{
    close();
}

QCoro::Task<PortalResponse> ScreenCastSession::request(const QString &method, QVariantList arguments, QVariantMap options)
{
    return PortalRequest::call(m_portal, screenCastInterface, method, std::move(arguments), std::move(options));
}

QCoro::Task<ScreenCastSession::StartResult> ScreenCastSession::start(Selection selection)
{
    // The handle is not cleared by close(), so one object serves for one session. When
    // CreateSession fails the handle is still empty, and start() may be called again.
    if (!m_handle.isEmpty())
        throw TextError(QStringLiteral("The screen-cast session has already been started"));
    const std::optional<ScreenCastCapabilities> capabilities = ScreenCastCapabilities::read(m_portal);
    if (!capabilities)
        throw TextError(QStringLiteral("The desktop offers no screen-cast portal"));
    if (!capabilities->offers(selection.types))
        throw TextError(QStringLiteral("The desktop's screen-cast portal cannot share this kind of content"));

    // Arguments are built before each co_await: GCC 12 miscompiles braced lists inside one.
    QVariantMap creation;
    creation.insert(QStringLiteral("session_handle_token"), PortalRequest::newToken());
    const PortalResponse created = co_await request(QStringLiteral("CreateSession"), QVariantList(), creation);
    if (created.code != PortalResponse::success)
        throw TextError(QStringLiteral("The desktop refused a screen-cast session"));
    m_handle = created.results.value(QStringLiteral("session_handle")).toString();
    if (m_handle.isEmpty())
        throw TextError(QStringLiteral("The desktop's screen-cast session has no handle"));
    // Subscribed as soon as the handle is known, so that an end of the session is noticed even
    // while the dialog is open.
    m_portal.bus.connect(m_portal.service, m_handle, sessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));

    QVariantMap sources;
    sources.insert(QStringLiteral("types"), selection.types);
    sources.insert(QStringLiteral("multiple"), false);
    // Sent just when the portal lists the mode; otherwise the option is left out and the portal's
    // own default applies.
    if (selection.embedCursor && (capabilities->cursorModes & ScreenCastCapabilities::embeddedCursor))
        sources.insert(QStringLiteral("cursor_mode"), uint32_t(ScreenCastCapabilities::embeddedCursor));
    // A portal below this version gets neither option, and a restore token passed in the selection
    // is then ignored.
    if (capabilities->version >= ScreenCastCapabilities::restoreVersion) {
        // Kept until the user revokes it, so that a later session may restore the choice.
        sources.insert(QStringLiteral("persist_mode"), 2u);
        if (selection.restoreToken && !selection.restoreToken->isEmpty())
            sources.insert(QStringLiteral("restore_token"), *selection.restoreToken);
    }
    QVariantList session;
    session.append(QVariant::fromValue(QDBusObjectPath(m_handle)));
    const PortalResponse selected = co_await request(QStringLiteral("SelectSources"), session, sources);
    // A cancel or refusal is an outcome for the caller, not an exception. The handle is kept, so
    // close() or the destructor still sends Close, unless the portal ended the session first.
    if (selected.code != PortalResponse::success)
        co_return endedWith(selected.code);

    // No parent window: the portal cannot place its dialog over one of ours on every desktop.
    QVariantList startArguments = session;
    startArguments.append(QString());
    const PortalResponse started = co_await request(QStringLiteral("Start"), startArguments, QVariantMap());
    if (started.code != PortalResponse::success)
        co_return endedWith(started.code);
    StartResult result;
    result.outcome = Outcome::started;
    result.streams = streamsOf(started.results.value(QStringLiteral("streams")));
    // Left unset when the portal returns no token, so the caller can tell that there is nothing to
    // store.
    if (const QString token = started.results.value(QStringLiteral("restore_token")).toString(); !token.isEmpty())
        result.restoreToken = token;
    if (result.streams.isEmpty())
        throw TextError(QStringLiteral("The desktop started screen sharing without a stream"));
    co_return result;
}

// Needs a session that has a handle and is not closed, and blocks for up to ten seconds. The
// caller owns the returned descriptor and has to close it. It is a duplicate numbered 3 or higher,
// which keeps it off the standard streams, and it is not inherited by programs the process
// executes.
int ScreenCastSession::openPipeWireRemote()
{
    if (m_handle.isEmpty() || m_closed)
        throw TextError(QStringLiteral("The screen-cast session is not running"));
    QDBusMessage message = QDBusMessage::createMethodCall(m_portal.service, QString::fromLatin1(PortalAddress::desktopPath),
                                                          screenCastInterface, QStringLiteral("OpenPipeWireRemote"));
    message << QVariant::fromValue(QDBusObjectPath(m_handle)) << QVariantMap();
    const QDBusReply<QDBusUnixFileDescriptor> reply = m_portal.bus.call(message, QDBus::Block, 10000);
    if (!reply.isValid() || !reply.value().isValid())
        throw TextError(QStringLiteral("The desktop gave no connection to the screen stream: ") + reply.error().message());
    // The reply's descriptor closes with it.
    const int descriptor = fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (descriptor < 0)
        throw TextError(QStringLiteral("The connection to the screen stream could not be kept"));
    return descriptor;
}

void ScreenCastSession::close()
{
    // Does nothing before a session exists or after it ended, so the destructor can follow an
    // explicit close().
    if (m_handle.isEmpty() || m_closed)
        return;
    m_closed = true;
    // Disconnected before Close is sent, so that ending the session from this side does not emit
    // closed().
    m_portal.bus.disconnect(m_portal.service, m_handle, sessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    m_portal.bus.send(QDBusMessage::createMethodCall(m_portal.service, m_handle, sessionInterface, QStringLiteral("Close")));
}

void ScreenCastSession::onClosed()
{
    if (m_closed)
        return;
    // Set before the signal, so that a slot calling close() sends nothing to a session that is
    // already gone.
    m_closed = true;
    emit closed();
}
