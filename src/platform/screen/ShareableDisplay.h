#pragma once

#include <QRectF>

#include <cstdint>

// A monitor that can be captured.
struct ShareableDisplay
{
    uint32_t displayID = 0;
    // In global coordinates, points.
    QRectF frame;
    // Pixels per point.
    double pointPixelScale = 1.0;

    // The same monitor, wherever it was moved to.
    bool operator==(const ShareableDisplay &other) const { return displayID == other.displayID; }
};
