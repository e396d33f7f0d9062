/*
 * Builds media samples that pair a format and timing with shared pixels or PCM audio. Audio can
 * come complete from audio(), or in two steps: create() sets the format and count, then
 * setDataBufferFromAudioBufferList attaches the data. copyPcmDataIntoAudioBufferList reads frames
 * back out and converts between interleaved and deinterleaved layouts.
 */
#include "platform/media/SampleBuffer.h"

#include <cstring>

SampleBuffer SampleBuffer::video(std::shared_ptr<const PixelBuffer> pixels, const SampleTiming &timing)
{
    SampleBuffer buffer;
    // Without pixels the caller gets a default buffer that was never marked valid, not an error
    // code.
    if (!pixels)
        return buffer;
    buffer.m_valid = true;
    buffer.m_format = FormatDescription::video(pixels->width(), pixels->height());
    buffer.m_sampleCount = 1;
    buffer.m_timing = timing;
    buffer.m_pixels = std::move(pixels);
    return buffer;
}

SampleBuffer SampleBuffer::audio(std::shared_ptr<const PcmBuffer> pcm, const SampleTiming &timing)
{
    SampleBuffer buffer;
    if (!pcm || !pcm->format().isValid())
        return buffer;
    buffer.m_valid = true;
    // createAudio fails only for an invalid format, which is ruled out above, so its status is not
    // needed.
    FormatDescription::createAudio(pcm->format(), buffer.m_format);
    buffer.m_sampleCount = pcm->frameLength();
    buffer.m_timing = timing;
    buffer.m_pcm = std::move(pcm);
    return buffer;
}

MediaStatus SampleBuffer::create(const FormatDescription &format, int64_t sampleCount, const SampleTiming &timing,
                                 SampleBuffer &result)
{
    if (format.mediaType() != FormatDescription::MediaType::audio)
        return MediaStatusCode::paramError;
    // Frame lengths in PcmBuffer are 32-bit, so a larger count could never be filled.
    if (sampleCount < 0 || sampleCount > int64_t(UINT32_MAX))
        return MediaStatusCode::invalidSampleCount;
    result = SampleBuffer();
    result.m_valid = true;
    result.m_format = format;
    result.m_sampleCount = sampleCount;
    result.m_timing = timing;
    return MediaStatusCode::noError;
}

MediaStatus SampleBuffer::setDataBufferFromAudioBufferList(const PcmBuffer &pcm)
{
    if (!m_valid || !m_format || !m_format->audioStreamDescription() || isDataReady())
        return MediaStatusCode::paramError;
    // The source may hold more frames than needed, but not fewer.
    if (pcm.format() != *m_format->audioStreamDescription() || pcm.frameLength() < m_sampleCount)
        return MediaStatusCode::bufferSizeMismatch;
    // A deep copy, so the caller may reuse its buffer. With a count of 480 and 512 frames given,
    // the copy's length is cut to 480.
    auto copy = std::make_shared<PcmBuffer>(pcm);
    copy->setFrameLength(uint32_t(m_sampleCount));
    m_pcm = std::move(copy);
    return MediaStatusCode::noError;
}

std::optional<QList<QVariantMap>> SampleBuffer::sampleAttachments() const
{
    if (!m_attachments)
        return std::nullopt;
    return *m_attachments;
}

void SampleBuffer::setSampleAttachments(QList<QVariantMap> attachments)
{
    // A new list replaces the pointer instead of changing the old list, so copies of this buffer
    // keep their attachments.
    m_attachments = std::make_shared<const QList<QVariantMap>>(std::move(attachments));
}

std::optional<SampleBuffer> SampleBuffer::copyWithTiming(const SampleTiming &timing) const
{
    if (!m_valid)
        return std::nullopt;
    // Only the timing is replaced; the media data is shared with the original, not duplicated.
    SampleBuffer copy = *this;
    copy.m_timing = timing;
    return copy;
}

MediaStatus SampleBuffer::copyPcmDataIntoAudioBufferList(int64_t frameOffset, int64_t frameCount, PcmBuffer &into) const
{
    if (!m_pcm)
        return MediaStatusCode::paramError;
    const PcmFormat &from = m_pcm->format();
    const PcmFormat &to = into.format();
    // The target is checked by capacity, not by frame length, and its frame length is left for the
    // caller to set.
    if (frameOffset < 0 || frameCount < 0 || frameOffset + frameCount > m_pcm->frameLength()
        || frameCount > into.frameCapacity())
        return MediaStatusCode::invalidSampleCount;
    if (from.channelCount != to.channelCount || from.sampleType != to.sampleType)
        return MediaStatusCode::paramError;

    const size_t sampleBytes = size_t(from.bytesPerSample());
    // With the same layout, whole runs of frames are copied buffer by buffer.
    if (from.interleaved == to.interleaved) {
        const size_t frameBytes = size_t(from.bytesPerFramePerBuffer());
        for (int b = 0; b < from.bufferCount(); ++b)
            std::memcpy(into.bufferData(b), m_pcm->bufferData(b) + size_t(frameOffset) * frameBytes, size_t(frameCount) * frameBytes);
    } else {
        const int channels = from.channelCount;
        for (int64_t f = 0; f < frameCount; ++f) {
            for (int c = 0; c < channels; ++c) {
                // For stereo floats, frame 12 of channel 1 lies at byte (12 * 2 + 1) * 4 = 100
                // when interleaved, and at byte 48 of the channel's own buffer otherwise. The
                // offset applies to the source only; the target fills from frame 0.
                const std::byte *source = from.interleaved
                    ? m_pcm->bufferData(0) + (size_t(frameOffset + f) * size_t(channels) + size_t(c)) * sampleBytes
                    : m_pcm->bufferData(c) + size_t(frameOffset + f) * sampleBytes;
                std::byte *target = to.interleaved ? into.bufferData(0) + (size_t(f) * size_t(channels) + size_t(c)) * sampleBytes
                                                   : into.bufferData(c) + size_t(f) * sampleBytes;
                std::memcpy(target, source, sampleBytes);
            }
        }
    }
    return MediaStatusCode::noError;
}
