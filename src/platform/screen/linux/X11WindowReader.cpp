/*
 * Lists the window manager's client windows with their position, title, visibility and owner. A
 * read sends its requests for the whole list in one pass and collects the replies in a second, in
 * the same order. What identifies a window (its owner and whether it is the desktop) is fetched
 * when the window is first seen and kept in m_identities; position, title and map state are read
 * afresh. The helpers turn null or oddly typed property replies into empty values, so missing data
 * falls through to the next source instead of failing the read.
 */
#include "platform/screen/linux/X11WindowReader.h"

#include "BuildConfig.h"
#include "platform/screen/linux/ApplicationIdentifiers.h"

#include <xcb/res.h>

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

namespace {

// Copies the value out, so the result outlives the reply. A property that is not set comes back
// with format 0 and gives an empty array, as a null reply does.
QByteArray propertyBytes(xcb_get_property_reply_t *reply)
{
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

// For format 32 the value length is in bytes, hence the division: 16 bytes are 4 values.
QList<uint32_t> propertyCardinals(xcb_get_property_reply_t *reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply));
    return QList<uint32_t>(values, values + xcb_get_property_value_length(reply) / 4);
}

// `longLength` counts 32-bit units, so the default reads at most 4096 bytes and a longer value is
// cut there.
xcb_get_property_cookie_t requestProperty(const XcbConnection &connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, uint32_t longLength = 1024)
{
    return xcb_get_property(connection.get(), 0, window, property, type, 0, longLength);
}

XcbReply<xcb_get_property_reply_t> propertyReply(const XcbConnection &connection, xcb_get_property_cookie_t cookie)
{
    // Without an error pointer XCB drops the error and returns null, as when the window has been
    // destroyed; callers have to expect that.
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(connection.get(), cookie, nullptr));
}

// The kernel ends the name with a newline, which trimmed() removes. Empty when the process is gone
// or cannot be read.
QString processName(int64_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// Asks the server which local process holds the connection that created the window. Sends and
// waits at once, so a call costs a full round trip.
std::optional<int64_t> pidFromXRes(const XcbConnection &connection, xcb_window_t window)
{
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    XcbReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(connection.get(), xcb_res_query_client_ids(connection.get(), 1, &spec), nullptr));
    if (!reply)
        return std::nullopt;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem; xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && xcb_res_client_id_value_value_length(ids.data) == 1)
            return *xcb_res_client_id_value_value(ids.data);
    }
    return std::nullopt;
}

// The owner from what the window says of itself: this process is always this application.
std::optional<RunningApplication> owningApplication(std::optional<int64_t> pid, const QByteArray &wmClass,
                                                    const QByteArray &applicationId)
{
    // WM_CLASS holds two strings, each ended by a zero byte: "navigator\0Browser\0" splits into
    // "navigator", "Browser" and an empty rest. An empty property splits into one empty part.
    const QList<QByteArray> classParts = wmClass.split('\0');
    const QString instanceName = classParts.size() > 0 ? QString::fromUtf8(classParts[0]) : QString();
    const QString className = classParts.size() > 1 ? QString::fromUtf8(classParts[1]) : QString();
    if (!pid && className.isEmpty() && instanceName.isEmpty() && applicationId.isEmpty())
        return std::nullopt;

    RunningApplication application;
    application.processID = pid.value_or(0);
    if (pid && *pid == getpid()) {
        application.applicationIdentifier = QString::fromUtf8(BuildConfig::applicationId);
        application.applicationName = QCoreApplication::applicationName();
        return application;
    }
    // The most specific name wins: the GTK application id, then the class, then the instance name.
    // All three may be empty when only the pid is known.
    const QString source = !applicationId.isEmpty() ? QString::fromUtf8(applicationId)
                           : !className.isEmpty()   ? className
                                                    : instanceName;
    application.applicationIdentifier = ApplicationIdentifiers::translate(source);
    // The process name is looked up only when there is no class; without a pid the instance name
    // has to do.
    application.applicationName = !className.isEmpty() ? className : pid ? processName(*pid) : instanceName;
    return application;
}

} // namespace

X11WindowReader::X11WindowReader(const XcbConnection &connection) : m_connection(connection) {}

QList<X11ClientWindow> X11WindowReader::read(bool withOuterFrames)
{
    const XcbConnection &x = m_connection;
    xcb_connection_t *c = x.get();
    auto stacking = propertyReply(x, requestProperty(x, x.root(), x.atom(XcbConnection::Atom::netClientListStacking), XCB_ATOM_WINDOW, 65536));
    QList<uint32_t> ids = propertyCardinals(stacking.get());
    // The stacking list is preferred for its order, bottom to top; a window manager that does not
    // publish it may still offer the plain client list.
    if (ids.isEmpty())
        ids = propertyCardinals(propertyReply(x, requestProperty(x, x.root(), x.atom(XcbConnection::Atom::netClientList), XCB_ATOM_WINDOW, 65536)).get());

    // The outstanding requests of one window. `frameExtents` is a real cookie only when outer
    // frames were asked for, and the last four only when `readsIdentity` is set; the second pass
    // must test the same conditions before it waits for them.
    struct Pending
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
        xcb_get_property_cookie_t netName, frameExtents;
        bool readsIdentity;
        xcb_get_property_cookie_t pid, wmClass, applicationId, type;
    };
    // Every request goes out before the first reply is read: one round trip for the whole list.
    QList<Pending> pending;
    pending.reserve(ids.size());
    for (uint32_t id : ids) {
        Pending p{};
        p.attributes = xcb_get_window_attributes(c, id);
        p.geometry = xcb_get_geometry(c, id);
        // Geometry is relative to the parent, usually the window manager's frame, so the window's
        // own origin is translated to root coordinates instead.
        p.position = xcb_translate_coordinates(c, id, x.root(), 0, 0);
        p.netName = requestProperty(x, id, x.atom(XcbConnection::Atom::netWmName), x.atom(XcbConnection::Atom::utf8String));
        if (withOuterFrames)
            p.frameExtents = requestProperty(x, id, x.atom(XcbConnection::Atom::netFrameExtents), XCB_ATOM_CARDINAL, 4);
        // A known window skips four requests. In return, a change to its class or pid goes
        // unnoticed for as long as it stays in the cache.
        p.readsIdentity = !m_identities.contains(id);
        if (p.readsIdentity) {
            p.pid = requestProperty(x, id, x.atom(XcbConnection::Atom::netWmPid), XCB_ATOM_CARDINAL, 1);
            p.wmClass = requestProperty(x, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
            p.applicationId = requestProperty(x, id, x.atom(XcbConnection::Atom::gtkApplicationId), x.atom(XcbConnection::Atom::utf8String));
            p.type = requestProperty(x, id, x.atom(XcbConnection::Atom::netWmWindowType), XCB_ATOM_ATOM, 16);
        }
        pending.append(p);
    }

    QList<X11ClientWindow> windows;
    windows.reserve(ids.size());
    // Rebuilt from the windows that answered in this read, taking over the identities already
    // known.
    QHash<uint32_t, Identity> identities;
    identities.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const Pending &p = pending[i];
        // All replies of a window are collected before it can be skipped below; one left unclaimed
        // would stay queued in the connection.
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
        XcbReply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(c, p.position, nullptr));
        auto netName = propertyReply(x, p.netName);
        auto frameExtents = withOuterFrames ? propertyReply(x, p.frameExtents) : nullptr;
        Identity identity = m_identities.value(ids[i]);
        // The temporary replies live until the call returns, which is enough because readIdentity
        // copies what it needs.
        if (p.readsIdentity)
            identity = readIdentity(ids[i], propertyReply(x, p.pid).get(), propertyReply(x, p.wmClass).get(),
                                    propertyReply(x, p.applicationId).get(), propertyReply(x, p.type).get());
        if (!attributes || !geometry || !position)
            continue; // destroyed while we were reading
        identities.insert(ids[i], identity);

        X11ClientWindow client;
        ShareableWindow &window = client.window;
        window.windowID = ids[i];
        window.frame = QRectF(position->dst_x, position->dst_y, geometry->width, geometry->height);
        // Viewable means that the window and all its ancestors are mapped, so a window inside an
        // unmapped frame counts as off screen.
        window.isOnScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        window.isDesktopWindow = identity.isDesktopWindow;
        window.owningApplication = identity.owner;
        // A name that is set but empty also has format 8 and is kept as an empty title, without
        // the fallback.
        if (netName && netName->format == 8) {
            window.title = QString::fromUtf8(propertyBytes(netName.get()));
        } else {
            // Only old clients lack _NET_WM_NAME: one more round trip for those few.
            auto name = propertyReply(x, requestProperty(x, window.windowID, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY));
            if (name && name->format == 8)
                window.title = name->type == x.atom(XcbConnection::Atom::utf8String) ? QString::fromUtf8(propertyBytes(name.get()))
                                                                                      : QString::fromLatin1(propertyBytes(name.get()));
        }

        const QList<uint32_t> extents = propertyCardinals(frameExtents.get()); // left, right, top, bottom
        client.outerFrame = window.frame.toRect();
        // The casts come before the negation because the extents are unsigned. A window of 800x600
        // at (100, 130) with extents 1, 1, 30, 1 gets an outer frame of 802x631 at (99, 100).
        // Without four extents the outer frame equals the window's own.
        if (extents.size() == 4)
            client.outerFrame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        windows.append(client);
    }
    // Windows that are gone leave the cache, so a reused window id is read afresh.
    m_identities = std::move(identities);
    return windows;
}

// Any of the replies may be null, which counts as the property not being set.
X11WindowReader::Identity X11WindowReader::readIdentity(uint32_t window, xcb_get_property_reply_t *pidReply,
                                                        xcb_get_property_reply_t *wmClass, xcb_get_property_reply_t *applicationId,
                                                        xcb_get_property_reply_t *type)
{
    Identity identity;
    identity.isDesktopWindow = propertyCardinals(type).contains(m_connection.atom(XcbConnection::Atom::netWmWindowTypeDesktop));
    std::optional<int64_t> pid;
    // The pid the client states itself comes with the batch; only a window without one costs the
    // extra round trip to XRes, and the cache keeps that from recurring on later reads.
    if (const QList<uint32_t> pids = propertyCardinals(pidReply); !pids.isEmpty())
        pid = pids.first();
    else
        pid = pidFromXRes(m_connection, window);
    identity.owner = owningApplication(pid, propertyBytes(wmClass), propertyBytes(applicationId));
    return identity;
}
