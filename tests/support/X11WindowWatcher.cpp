/*
 * Listens on a connection of its own to the X server and turns window events into signals for the
 * windows of one process and its direct children. The constructor subscribes to the root window, a
 * socket notifier calls readEvents() from the Qt event loop, and each window created under the
 * root is then subscribed to itself and remembered in m_watched. What an event leaves out, such as
 * the owning process, is asked of the server in round trips, whose answers hold for the moment of
 * the question, not of the event.
 */
#include "X11WindowWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Replies and events from xcb are allocated with malloc and belong to the caller, so delete would
// be the wrong way to release them.
struct Free
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// The parent's process id from /proc/<pid>/stat, whose fourth field follows the name in parentheses.
qint64 parentProcessId(uint32_t processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The name may itself hold spaces and parentheses, so the split starts after the last ')':
    // "4242 (my (x) app) S 4100 ..." leaves "S 4100 ...", where field 0 is the state and field 1
    // the parent, 4100.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

} // namespace

X11WindowWatcher::X11WindowWatcher(QObject *parent) : QObject(parent), m_connection(xcb_connect(nullptr, nullptr))
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Reports creation, mapping and reparenting of the root's direct children, but not of windows
    // deeper down.
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
    // Requests wait in xcb's buffer until flushed; no event would come for a subscription still
    // lying there.
    xcb_flush(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11WindowWatcher::readEvents);
}

X11WindowWatcher::~X11WindowWatcher()
{
    xcb_disconnect(m_connection);
}

xcb_atom_t X11WindowWatcher::atom(const char *name) const
{
    // The 0 asks the server to create the atom if nobody has used the name yet. Each call is a
    // round trip, as nothing is cached.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

bool X11WindowWatcher::isOfProcess(xcb_window_t window) const
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // The process id is a single 32-bit value, 4 bytes; a window without the property gives length
    // 0.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return false;
    const uint32_t processId = *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return processId == uint32_t(m_processId) || parentProcessId(processId) == m_processId;
}

// Docked icons live in windows of the tray's own client, which need not be the selection owner
// itself; the window manager's frames belong to another client.
bool X11WindowWatcher::isInTray(xcb_window_t window) const
{
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, atom("_NET_SYSTEM_TRAY_S0")), nullptr));
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!owner || owner->owner == XCB_NONE || !tree || tree->parent == m_root)
        return false;
    // The server gives each client its own high bits for the ids it creates. With a mask of
    // 0x001fffff, 0x02400005 and 0x02400010 both reduce to 0x02400000, one client, while
    // 0x02600003 reduces to 0x02600000, another.
    const uint32_t clientBits = ~xcb_get_setup(m_connection)->resource_id_mask;
    return (tree->parent & clientBits) == (owner->owner & clientBits);
}

QRect X11WindowWatcher::geometry(xcb_window_t window) const
{
    Reply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    // The position in the geometry reply is relative to the parent, which may be a frame, so the
    // window's corner is translated to the root's coordinates.
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!reply || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, reply->width, reply->height);
}

bool X11WindowWatcher::hasState(xcb_window_t window, const char *state) const
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!reply)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 8 bytes are two atoms. The request above asks for at most 32 of
    // them.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    const xcb_atom_t wanted = atom(state);
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

QString X11WindowWatcher::title(xcb_window_t window) const
{
    // The limit counts 32-bit units, so a title is read up to 1024 bytes.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256), nullptr));
    if (!reply)
        return {};
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}

void X11WindowWatcher::readEvents()
{
    // Runs until the queue is empty: waiting for replies inside the loop can pull further events
    // off the socket, and the notifier would not fire for those.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
        // The top bit marks an event sent by another client: 0x93 becomes 0x13, a plain map
        // notification.
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            // Follow each new top-level window; the process is told by its _NET_WM_PID once it is mapped.
            const auto *created = reinterpret_cast<const xcb_create_notify_event_t *>(event.get());
            // Subscribes to the window itself, so that its events still arrive once a window
            // manager or tray has moved it out from under the root.
            const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_connection, created->window, XCB_CW_EVENT_MASK, &events);
            xcb_flush(m_connection);
            m_watched.insert(created->window);
            // It may have been mapped or docked before the selection took effect.
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, created->window), nullptr));
            // A window mapped between the subscription and this query also gets a map
            // notification, so receivers of mapped() must take a repeat.
            if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED && isOfProcess(created->window))
                emit mapped(created->window);
            if (isOfProcess(created->window) && isInTray(created->window))
                emit embeddedInTray(created->window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event.get());
            // One mapping can be reported twice, through the root and through the window's own
            // subscription; comparing event with window keeps the latter.
            if (map->event == map->window && m_watched.contains(map->window) && isOfProcess(map->window))
                emit mapped(map->window);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto *unmap = reinterpret_cast<const xcb_unmap_notify_event_t *>(event.get());
            if (unmap->event == unmap->window && m_watched.contains(unmap->window) && isOfProcess(unmap->window))
                emit unmapped(unmap->window);
            break;
        }
        // Being put into a window manager's frame arrives here as well; isInTray() tells the two
        // apart by the parent's client.
        case XCB_REPARENT_NOTIFY: {
            const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event.get());
            // Reported to the old parent (the root) as well as to the window: one of the two is in time.
            if (m_watched.contains(reparent->window) && isOfProcess(reparent->window) && isInTray(reparent->window))
                emit embeddedInTray(reparent->window);
            break;
        }
        default:
            break;
        }
    }
}
