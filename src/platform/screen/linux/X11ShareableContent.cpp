#include "platform/screen/linux/X11ShareableContent.h"

#include "diagnostics/TextError.h"

#include <xcb/randr.h>

#include <QHash>


bool X11ShareableContent::hasScreenCaptureAccess()
{
    // Under Wayland an X display is XWayland, whose root window shows none of the native windows.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        return false;
    // A query holds the lock for as long as the server takes to answer it, and the check runs on
    // the GUI thread: while one runs, its connection is the answer.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return m_connected.load();
    try {
        connect();
    } catch (const TextError &) {
    }
    return m_connected.load();
}

ShareableContentSnapshot X11ShareableContent::current(const ShareableContentQuery &query)
{
    std::lock_guard lock(m_mutex);
    connect();
    const XcbConnection &x = *m_connection;
    ShareableContentSnapshot snapshot;
    // Asked for first, answered while the windows are read: no round trip of its own.
    const xcb_randr_get_monitors_cookie_t monitors = xcb_randr_get_monitors(x.get(), x.root(), 1);
    QHash<int64_t, qsizetype> applicationIndexByPid;
    for (const X11ClientWindow &client : m_windows->read(false)) {
        const ShareableWindow &window = client.window;
        if ((query.onScreenWindowsOnly && !window.isOnScreen) || (query.excludeDesktopWindows && window.isDesktopWindow))
            continue;
        snapshot.windows.append(window);
        if (window.owningApplication && !applicationIndexByPid.contains(window.owningApplication->processID)) {
            applicationIndexByPid.insert(window.owningApplication->processID, snapshot.applications.size());
            snapshot.applications.append(*window.owningApplication);
        }
    }
    snapshot.displays = readDisplays(x, monitors);
    m_connected.store(!x.hasError());
    if (x.hasError())
        throw TextError(QStringLiteral("The connection to the X server was lost"));
    return snapshot;
}

void X11ShareableContent::connect()
{
    if (m_connection && !m_connection->hasError())
        return;
    m_connected.store(false);
    m_windows.reset();
    m_connection.reset();
    m_connection = std::make_unique<XcbConnection>();
    m_windows = std::make_unique<X11WindowReader>(*m_connection);
    m_connected.store(true);
}

QList<ShareableDisplay> X11ShareableContent::readDisplays(const XcbConnection &x, xcb_randr_get_monitors_cookie_t cookie)
{
    QList<ShareableDisplay> displays;
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(x.get(), cookie, nullptr));
    if (monitors) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t &monitor = *it.data;
            ShareableDisplay display;
            // An output names the monitor for as long as it is plugged in; a monitor without one
            // (set up with xrandr --setmonitor) goes by its name.
            display.displayID = monitor.nOutput > 0 ? *xcb_randr_monitor_info_outputs(it.data) : monitor.name;
            // X11 lays screens out in device pixels; toolkits apply their own scale on top.
            display.frame = QRectF(monitor.x, monitor.y, monitor.width, monitor.height);
            display.pointPixelScale = 1.0;
            displays.append(display);
        }
    }
    if (displays.isEmpty()) {
        const xcb_screen_t &screen = x.screen();
        displays.append(ShareableDisplay{1, QRectF(0, 0, screen.width_in_pixels, screen.height_in_pixels), 1.0});
    }
    return displays;
}
