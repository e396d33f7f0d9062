#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

// A plain X window of one solid colour that the test desktop's window manager frames, made on its
// own connection so that it stands for another application.
class X11TestWindow
{
public:
    struct Properties
    {
        // Set as _NET_WM_NAME, or only as WM_NAME when `legacyTitle` (as old clients do).
        QString title;
        bool legacyTitle = false;
        // WM_CLASS instance and class.
        QByteArray instanceName;
        QByteArray className;
        std::optional<uint32_t> pid;
        QRect geometry = QRect(100, 100, 320, 200);
        uint32_t colour = 0xff0000;
    };

    explicit X11TestWindow(const Properties &properties);
    ~X11TestWindow();

    uint32_t id() const { return m_window; }
    // Waits until the window manager has framed and mapped it.
    bool waitUntilShown();
    // Repaints the window in another colour.
    void setColour(uint32_t colour);
    // Returns once the server has destroyed it: other clients no longer find it.
    void destroy();

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
};
