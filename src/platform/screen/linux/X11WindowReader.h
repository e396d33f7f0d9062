#pragma once

#include "platform/screen/ShareableWindow.h"
#include "platform/screen/linux/XcbConnection.h"

#include <QHash>
#include <QList>
#include <QRect>

#include <optional>

// A client window with the window manager's decorations around it.
struct X11ClientWindow
{
    ShareableWindow window;
    QRect outerFrame;
};

// Reads the window manager's client list (EWMH) with titles, frames and owners. What a window
// tells of its owner (_NET_WM_PID, WM_CLASS, application id, window type) is set before it is
// mapped and kept for its life, so it is read once per window; titles, frames and map state are
// read every time.
class X11WindowReader
{
public:
    explicit X11WindowReader(const XcbConnection &connection);

    // The client windows in stacking order, bottom first; outer frames only when asked (one more
    // property per window).
    QList<X11ClientWindow> read(bool withOuterFrames);

private:
    struct Identity
    {
        std::optional<RunningApplication> owner;
        bool isDesktopWindow = false;
    };

    Identity readIdentity(uint32_t window, xcb_get_property_reply_t *pid, xcb_get_property_reply_t *wmClass,
                          xcb_get_property_reply_t *applicationId, xcb_get_property_reply_t *type);

    const XcbConnection &m_connection;
    QHash<uint32_t, Identity> m_identities;
};
