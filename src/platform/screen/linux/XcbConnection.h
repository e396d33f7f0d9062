#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdlib>
#include <memory>

struct XcbFree
{
    void operator()(void *pointer) const { std::free(pointer); }
};
// A reply or error that xcb allocated for us.
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// One connection to the X server named by DISPLAY, with the atoms this layer reads.
class XcbConnection
{
public:
    enum class Atom {
        netClientListStacking,
        netClientList,
        netWmName,
        utf8String,
        netWmPid,
        netWmWindowType,
        netWmWindowTypeDesktop,
        netFrameExtents,
        gtkApplicationId,
        count
    };

    // Throws TextError when there is no X display to talk to.
    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection &) = delete;
    XcbConnection &operator=(const XcbConnection &) = delete;

    xcb_connection_t *get() const { return m_connection; }
    const xcb_screen_t &screen() const { return *m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    xcb_atom_t atom(Atom atom) const { return m_atoms[size_t(atom)]; }
    // True once the server went away or the stream of requests broke.
    bool hasError() const { return xcb_connection_has_error(m_connection) != 0; }
    // Bits per pixel of the server's images at `depth`; 0 when it has none.
    int bitsPerPixel(uint8_t depth) const;

private:
    xcb_connection_t *m_connection = nullptr;
    const xcb_screen_t *m_screen = nullptr;
    std::array<xcb_atom_t, size_t(Atom::count)> m_atoms{};
};
