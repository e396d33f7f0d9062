#pragma once

#include "platform/media/MediaTime.h"

#include <QColor>
#include <QString>

#include <cstdint>

// How a capture stream or a screenshot renders its content.
struct StreamConfiguration
{
    static constexpr uint32_t pixelFormatBGRA = 0x42475241; // 'BGRA'

    // Output size in pixels; 0 means the content's own pixel size. Content of another size is
    // scaled to fit, keeping its aspect ratio, on the background colour.
    int width = 0;
    int height = 0;
    uint32_t pixelFormat = pixelFormatBGRA;
    QString colorSpaceName = QStringLiteral("sRGB");
    QColor backgroundColor = Qt::black;
    // No two frames closer than this; capture never runs faster than 30 frames a second.
    MediaTime minimumFrameInterval = MediaTime(1, 30);
    // Frames the stream keeps for its outputs; when all are still held, new frames are dropped.
    int queueDepth = 6;
    bool capturesAudio = false;
    int sampleRate = 48000;
    int channelCount = 2;
};
