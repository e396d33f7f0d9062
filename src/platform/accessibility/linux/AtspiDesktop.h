#pragma once

#include "platform/screen/ShareableWindow.h"

#include <QHash>
#include <QList>
#include <QString>

// The top-level frames of every application on the AT-SPI bus, which toolkits expose on Wayland
// as on X11: title = the frame's name, owner = the application (its process, and its identifier
// through the one table), on screen = showing. This process is left out (Qt serves its tree on
// the GUI thread, which a request from there would block). Used on the GUI thread only: libatspi
// is not thread-safe.
class AtspiDesktop
{
public:
    struct Frame
    {
        ShareableWindow window;
        // The frame has the keyboard focus of the desktop (AT-SPI's active state).
        bool isActive = false;
    };

    AtspiDesktop();

    QList<Frame> frames();

private:
    // AT-SPI frames have no window id: each (bus name, object path) gets one of its own, from a
    // range that X11 ids do not reach, so that it stays the same window from one reading to the next.
    uint32_t windowIdOf(const QString &busName, const QString &path);

    bool m_initialized = false;
    QHash<QString, uint32_t> m_windowIds;
    uint32_t m_nextWindowId = 0xc0000000;
};
