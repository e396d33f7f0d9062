/*
 * Allocates the full capacity up front as zeroed bytes, with no frames in use until setFrameLength
 * is called.
 */
#include "platform/media/PcmBuffer.h"

#include <algorithm>

std::optional<PcmBuffer> PcmBuffer::create(const PcmFormat &format, uint32_t frameCapacity)
{
    if (!format.isValid())
        return std::nullopt;
    return PcmBuffer(format, frameCapacity);
}

// 480 frames of interleaved 16-bit stereo take one array of 480 * 4 = 1920 bytes.
PcmBuffer::PcmBuffer(const PcmFormat &format, uint32_t frameCapacity)
    : m_format(format), m_frameCapacity(frameCapacity),
      m_buffers(size_t(format.bufferCount()), std::vector<std::byte>(size_t(frameCapacity) * size_t(format.bytesPerFramePerBuffer())))
{
}

void PcmBuffer::setFrameLength(uint32_t frameLength)
{
    m_frameLength = std::min(frameLength, m_frameCapacity);
}
