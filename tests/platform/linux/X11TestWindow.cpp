/*
 * Makes a real X window over an xcb connection of its own and carries it through its life. The
 * constructor creates the window, sets the properties a window manager and other programs read,
 * and maps it; the other methods then wait for it, repaint it or destroy it, working on the same
 * connection and window id. xcb only queues requests, so a method whose effect must be seen ends
 * in a flush or a round trip. Closing the connection in the destructor also makes the server drop
 * a window that is still there.
 */
#include "X11TestWindow.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 0 asks the server to create an atom it does not know yet, so XCB_ATOM_NONE comes back
    // only when the request fails. The reply is allocated by xcb and belongs to the caller; free
    // accepts a null one.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

} // namespace

X11TestWindow::X11TestWindow(const Properties &properties)
{
    m_connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    // The server reads these in ascending order of their mask bits: the background pixel has to
    // stand before the event mask.
    const uint32_t values[] = {properties.colour, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    const QRect &g = properties.geometry;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(g.x()), int16_t(g.y()), uint16_t(g.width()),
                      uint16_t(g.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const QByteArray title = properties.title.toUtf8();
    if (properties.legacyTitle)
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                            title.constData());
    else
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom(m_connection, "_NET_WM_NAME"),
                            atom(m_connection, "UTF8_STRING"), 8, uint32_t(title.size()), title.constData());
    if (!properties.className.isEmpty() || !properties.instanceName.isEmpty()) {
        // Two strings, the instance first, each with its own terminating null counted in the size:
        // "zoom" and "Zoom" make 10 bytes. With one name empty its null still holds the place.
        const QByteArray wmClass = properties.instanceName + '\0' + properties.className + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
    }
    if (properties.pid)
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom(m_connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &*properties.pid);
    // Ask the window manager to keep the requested position.
    const uint32_t sizeHints[18] = {1 | 4 | 8, 0, 0, 0, 0};
    // The 18 counts 32-bit items, not bytes, and has to match the array's length.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        sizeHints);
    xcb_map_window(m_connection, m_window);
    // Without the flush the map request could stay in xcb's buffer, as no reply is awaited after
    // it.
    xcb_flush(m_connection);
}

X11TestWindow::~X11TestWindow()
{
    xcb_disconnect(m_connection);
}

bool X11TestWindow::waitUntilShown()
{
    const xcb_atom_t clientList = atom(m_connection, "_NET_CLIENT_LIST");
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr);
        // Viewable means that the window's ancestors are mapped too, so a window inside a frame
        // that is not mapped yet does not count.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_get_property_reply_t *list = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, screen->root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        bool listed = false;
        if (list) {
            const auto *ids = static_cast<const uint32_t *>(xcb_get_property_value(list));
            // The length is in bytes and an id takes four: 12 bytes hold 3 windows.
            for (int i = 0; i < xcb_get_property_value_length(list) / 4; ++i)
                listed = listed || ids[i] == m_window;
        }
        std::free(list);
        // Both are needed: a window can be viewable with no window manager at work, and only the
        // list shows that one has taken it in.
        if (viewable && listed) {
            // Let the window manager finish placing and painting the frame.
            QThread::msleep(150);
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

void X11TestWindow::setColour(uint32_t colour)
{
    // A new background pixel paints nothing by itself. The clear fills the window with it, zero
    // width and height reaching to the far edges.
    xcb_change_window_attributes(m_connection, m_window, XCB_CW_BACK_PIXEL, &colour);
    xcb_clear_area(m_connection, 0, m_window, 0, 0, 0, 0);
    xcb_flush(m_connection);
}

void X11TestWindow::destroy()
{
    // The id is kept, so id() still names the destroyed window afterwards.
    xcb_destroy_window(m_connection, m_window);
    // A round trip: the server has destroyed the window before it answers.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}
