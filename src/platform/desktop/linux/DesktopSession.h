#pragma once

#include <QProcessEnvironment>

// The kind of graphical session the process runs in, read once from its environment. A Wayland
// session may also offer XWayland (DISPLAY set); an X11 session has no Wayland display.
class DesktopSession
{
public:
    static DesktopSession current();
    static DesktopSession fromEnvironment(const QProcessEnvironment &environment);

    // The session's own protocol is Wayland: WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland.
    bool isWayland() const { return m_wayland; }
    // An X server is reachable (a plain X11 session, or XWayland beside Wayland).
    bool hasX11() const { return m_x11; }

private:
    DesktopSession(bool wayland, bool x11) : m_wayland(wayland), m_x11(x11) {}

    bool m_wayland;
    bool m_x11;
};
