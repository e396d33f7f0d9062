#pragma once

#include "platform/screen/ShareableContent.h"
#include "platform/screen/linux/X11WindowReader.h"
#include "platform/screen/linux/XcbConnection.h"

#include <xcb/randr.h>

#include <atomic>
#include <memory>
#include <mutex>

// Shareable content of an X11 session: the window manager's client list (EWMH), RandR monitors,
// owners from _NET_WM_PID or the XRes extension.
//
// Without an X display capture access is false; on a Wayland session ScreenCastShareableContent
// answers it from the ScreenCast portal instead.
class X11ShareableContent : public ShareableContent
{
public:
    bool hasScreenCaptureAccess() override;
    ShareableContentSnapshot current(const ShareableContentQuery &query = {}) override;

private:
    static QList<ShareableDisplay> readDisplays(const XcbConnection &connection, xcb_randr_get_monitors_cookie_t monitors);

    // Connects on first use and again after the server went away.
    void connect();

    std::mutex m_mutex;
    // Whether the last connection made, or the last query, reached the server; read without the lock.
    std::atomic<bool> m_connected = false;
    std::unique_ptr<XcbConnection> m_connection;
    std::unique_ptr<X11WindowReader> m_windows;
};
