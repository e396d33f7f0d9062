#pragma once

#include "platform/media/PcmFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// PCM audio in memory: a format, a capacity in frames and the frames in use (the frame length).
// Its audio buffer list is one buffer per channel for deinterleaved formats, one for interleaved.
class PcmBuffer
{
public:
    // None when the format is unusable.
    static std::optional<PcmBuffer> create(const PcmFormat &format, uint32_t frameCapacity);

    const PcmFormat &format() const { return m_format; }
    uint32_t frameCapacity() const { return m_frameCapacity; }
    uint32_t frameLength() const { return m_frameLength; }
    // Clamped to the capacity.
    void setFrameLength(uint32_t frameLength);

    // The audio buffer list.
    int bufferCount() const { return int(m_buffers.size()); }
    std::byte *bufferData(int buffer) { return m_buffers[size_t(buffer)].data(); }
    const std::byte *bufferData(int buffer) const { return m_buffers[size_t(buffer)].data(); }
    // Bytes in use in each buffer: frame length times bytes per frame.
    size_t bufferByteSize() const { return size_t(m_frameLength) * size_t(m_format.bytesPerFramePerBuffer()); }

    // For the standard format: one float array per channel.
    float *floatChannelData(int channel) { return reinterpret_cast<float *>(bufferData(channel)); }
    const float *floatChannelData(int channel) const { return reinterpret_cast<const float *>(bufferData(channel)); }

private:
    PcmBuffer(const PcmFormat &format, uint32_t frameCapacity);

    PcmFormat m_format;
    uint32_t m_frameCapacity;
    uint32_t m_frameLength = 0;
    std::vector<std::vector<std::byte>> m_buffers;
};
