#pragma once

#include "platform/screen/RunningApplication.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

// A top-level window that can be captured, as it was when the content was read.
struct ShareableWindow
{
    // The X window of the client (not the window manager's frame).
    uint32_t windowID = 0;
    std::optional<QString> title;
    // In global coordinates, points; the window manager's decorations excluded.
    QRectF frame;
    std::optional<RunningApplication> owningApplication;
    bool isOnScreen = false;
    // The desktop background that some environments draw as a window.
    bool isDesktopWindow = false;

    // Two readings of the same X window are the same window, whatever changed in between. Meeting
    // detection publishes a window again whenever the stored one compares unequal, so comparing
    // titles or frames here would repeat every meeting reaction each time a title changed.
    bool operator==(const ShareableWindow &other) const { return windowID == other.windowID; }
};
