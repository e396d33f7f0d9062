/*
 * Follows the front application by watching a property of the X root window. Events reach
 * readEvents() in two ways: through the socket notifier, and through a queued call after each
 * public query, whose round trips may have moved events into xcb's queue. When the property
 * changed, the active window is looked up among the client windows and its owner is passed to the
 * base class, which signals if it differs.
 */
#include "platform/workspace/linux/X11Workspace.h"


#include <cstring>

namespace {

constexpr const char *netActiveWindowName = "_NET_ACTIVE_WINDOW";

} // namespace

// The window reader works on the connection, so m_connection must stay declared before it: members
// are built in that order and destroyed in reverse.
X11Workspace::X11Workspace(QObject *parent) : Workspace(parent), m_connection(std::make_unique<XcbConnection>()), m_windowReader(*m_connection)
{
    xcb_connection_t *c = m_connection->get();
    // The 0 asks the server to create the atom if it does not exist yet, so a window manager that
    // starts later uses the same one.
    XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(netActiveWindowName)), netActiveWindowName), nullptr));
    m_netActiveWindow = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);

    // Other clients' root-window attributes are unaffected: event masks are per client.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, m_connection->root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    // Sets the starting point for comparison without a signal.
    setInitialFrontmost(activeApplication());
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Workspace::readEvents);
}

X11Workspace::~X11Workspace() = default;

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    std::optional<RunningApplication> frontmost = activeApplication();
    readEventsLater();
    return frontmost;
}

QList<RunningApplication> X11Workspace::runningApplications(const QString &applicationIdentifier)
{
    QList<RunningApplication> matching;
    for (const X11ClientWindow &client : m_windowReader.read(false)) {
        const std::optional<RunningApplication> &owner = client.window.owningApplication;
        // An application with three client windows is listed once; windows without a known owner
        // are left out.
        if (owner && owner->applicationIdentifier == applicationIdentifier && !matching.contains(*owner))
            matching.append(*owner);
    }
    readEventsLater();
    return matching;
}

void X11Workspace::readEvents()
{
    // Every round trip reads whatever else the server sent meanwhile into xcb's queue, out of the
    // socket notifier's sight: look again after each until a pass finds nothing to act on.
    for (;;) {
        bool activeWindowMoved = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection->get())) {
            // The top bit only marks events sent by another client, so it is masked off before the
            // type is compared.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
                // Stays true once set, so several changes in one pass cost a single query.
                activeWindowMoved = activeWindowMoved || (notify->window == m_connection->root() && notify->atom == m_netActiveWindow);
            }
            // xcb allocates each event with malloc and leaves it to the caller to free.
            std::free(event);
        }
        // Polling returns null both for an empty queue and for a broken connection, so the error
        // is checked after the loop. A closed socket stays readable, and an enabled notifier would
        // fire without end.
        if (m_connection->hasError()) {
            // The display went away: nothing more will come.
            m_notifier->setEnabled(false);
            return;
        }
        if (!activeWindowMoved)
            return;
        activeWindowChanged();
    }
}

void X11Workspace::readEventsLater()
{
    // Being queued on this object, the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(this, &X11Workspace::readEvents, Qt::QueuedConnection);
}

// Focus moving between windows of one application is no activation.
void X11Workspace::activeWindowChanged()
{
    announceFrontmost(activeApplication());
}

std::optional<RunningApplication> X11Workspace::activeApplication()
{
    xcb_connection_t *c = m_connection->get();
    // Offset 0 and length 1 ask for one 32-bit unit, a single window ID.
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, m_connection->root(), m_netActiveWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // An unset property replies with format 0 and no data, so this check must come before the
    // value is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    const xcb_window_t active = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    if (active == XCB_WINDOW_NONE)
        return std::nullopt;
    // The window may close between the two requests, or not be a client window; then no
    // application counts as being in front.
    for (const X11ClientWindow &client : m_windowReader.read(false)) {
        if (client.window.windowID == active)
            return client.window.owningApplication;
    }
    return std::nullopt;
}
