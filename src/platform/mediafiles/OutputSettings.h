#pragma once

#include <QString>

// Output settings of a writer input: what the encoder makes of the samples it is given.

// Colour tags written into the stream; the three values are the texts the writer knows
// ("ITU_R_709_2" for each of the BT.709 entries).
struct VideoColorProperties
{
    QString transferFunction;
    QString colorPrimaries;
    QString yCbCrMatrix;

    bool operator==(const VideoColorProperties &) const = default;
};

struct VideoSettings
{
    QString codec = QStringLiteral("h264");
    int width = 0;
    int height = 0;
    int averageBitRate = 0; // bits per second
    int expectedFrameRate = 30;
    int maxKeyFrameInterval = 60; // frames
    VideoColorProperties colorProperties;

    bool operator==(const VideoSettings &) const = default;
};

struct AudioSettings
{
    QString codec = QStringLiteral("aac");
    double sampleRate = 44'100;
    int channelCount = 2;
    int bitRate = 128'000;

    bool operator==(const AudioSettings &) const = default;
};

namespace VideoColor {
inline const QString itur709 = QStringLiteral("ITU_R_709_2");
} // namespace VideoColor
