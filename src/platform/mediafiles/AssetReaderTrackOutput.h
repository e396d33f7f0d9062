#pragma once

#include "platform/media/SampleBuffer.h"

#include <optional>

// Hands out a track's samples in order, decoded to BGRA frames.
class AssetReaderTrackOutput
{
public:
    virtual ~AssetReaderTrackOutput() = default;

    // None once the track is exhausted or the reader failed.
    virtual std::optional<SampleBuffer> copyNextSampleBuffer() = 0;
};
