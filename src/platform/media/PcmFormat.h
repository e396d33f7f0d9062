#pragma once

#include <cstdint>

// The layout of PCM audio: rate, channels, sample type and whether channels share one buffer.
// The standard format is 32-bit float, one buffer per channel (deinterleaved).
struct PcmFormat
{
    enum class SampleType { float32, int16 };

    double sampleRate = 0;
    int channelCount = 0;
    SampleType sampleType = SampleType::float32;
    bool interleaved = false;

    static PcmFormat standard(double sampleRate, int channelCount) { return {sampleRate, channelCount, SampleType::float32, false}; }

    bool isValid() const { return sampleRate > 0 && channelCount > 0 && channelCount <= 32; }
    bool isStandard() const { return sampleType == SampleType::float32 && !interleaved; }
    int bytesPerSample() const { return sampleType == SampleType::float32 ? 4 : 2; }
    int bufferCount() const { return interleaved ? 1 : channelCount; }
    int channelsPerBuffer() const { return interleaved ? channelCount : 1; }
    int bytesPerFramePerBuffer() const { return bytesPerSample() * channelsPerBuffer(); }

    bool operator==(const PcmFormat &) const = default;
};
