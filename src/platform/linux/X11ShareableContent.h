#pragma once

#include "platform/ShareableContent.h"
#include "platform/linux/XcbConnection.h"

#include <QRect>

#include <memory>
#include <mutex>

// A client window with the window manager's decorations around it.
struct X11ClientWindow
{
    ShareableWindow window;
    QRect outerFrame;
};

// Shareable content of an X11 session: the window manager's client list (EWMH), RandR monitors,
// owners from _NET_WM_PID or the XRes extension.
//
// Wayland sessions will need the ScreenCast desktop portal instead; without an X display (or
// XWayland access) there is nothing this class can read and capture access is false.
class X11ShareableContent : public ShareableContent
{
public:
    bool hasScreenCaptureAccess() override;
    ShareableContentSnapshot current(const ShareableContentQuery &query = {}) override;

    // The client windows in stacking order, bottom first; outer frames only when asked (one more
    // property per window).
    static QList<X11ClientWindow> readWindows(const XcbConnection &connection, bool withOuterFrames);
    static QList<ShareableDisplay> readDisplays(const XcbConnection &connection);

private:
    // Connects on first use and again after the server went away.
    const XcbConnection &connection();

    std::mutex m_mutex;
    std::unique_ptr<XcbConnection> m_connection;
};
