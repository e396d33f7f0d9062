/*
 * Opens the X connection and, in the constructor, finds the default screen and turns the atom
 * names into the server's ids, so the accessors later read plain members without a round trip. The
 * destructor closes the connection.
 */
#include "platform/screen/linux/XcbConnection.h"

#include "diagnostics/TextError.h"

XcbConnection::XcbConnection()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        // xcb_connect returns a connection object even on failure, and the destructor does not run
        // when a constructor throws, so it is released here.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        throw TextError(QStringLiteral("Cannot connect to the X display \"%1\"").arg(qEnvironmentVariable("DISPLAY")));
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_screen = screens.data;

    // Same order as the Atom enum: an id is stored under the index of its name.
    static constexpr std::array<const char *, size_t(Atom::count)> names = {
        "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_FRAME_EXTENTS", "_GTK_APPLICATION_ID",
    };
    std::array<xcb_intern_atom_cookie_t, size_t(Atom::count)> cookies{};
    // Sending all requests before waiting for the first reply costs about one round trip instead
    // of one per name.
    for (size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(m_connection, 0, uint16_t(strlen(names[i])), names[i]);
    for (size_t i = 0; i < names.size(); ++i) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
        m_atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

XcbConnection::~XcbConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

int XcbConnection::bitsPerPixel(uint8_t depth) const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel;
    }
    return 0;
}
