#pragma once

#include "platform/media/FormatDescription.h"
#include "platform/media/MediaStatus.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PcmBuffer.h"
#include "platform/media/PixelBuffer.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// Timing of the samples in a buffer.
struct SampleTiming
{
    MediaTime duration;
    MediaTime presentationTimeStamp;
    MediaTime decodeTimeStamp;

    bool operator==(const SampleTiming &) const = default;
};

// One timed unit of media: a video frame (a shared BGRA pixel buffer) or a run of audio samples.
// Copies share their pixel and audio data, so re-stamping a frame copies no pixels. The default
// value is invalid.
class SampleBuffer
{
public:
    // Frame-information keys of a capture stream's per-sample attachments.
    static inline const QString frameStatusKey = QStringLiteral("status");
    enum class FrameStatus : int { complete = 0, idle = 1, blank = 2, suspended = 3, started = 4, stopped = 5 };

    SampleBuffer() = default;

    static SampleBuffer video(std::shared_ptr<const PixelBuffer> pixels, const SampleTiming &timing);
    // Audio whose samples are `pcm`'s frames; the timing's duration is that of one sample.
    static SampleBuffer audio(std::shared_ptr<const PcmBuffer> pcm, const SampleTiming &timing);
    // An audio buffer without data (not data-ready); its data is set later.
    static MediaStatus create(const FormatDescription &format, int64_t sampleCount, const SampleTiming &timing,
                              SampleBuffer &result);
    // Copies the PCM buffer's first `numSamples()` frames in as this buffer's data.
    MediaStatus setDataBufferFromAudioBufferList(const PcmBuffer &pcm);

    bool isValid() const { return m_valid; }
    bool isDataReady() const { return m_pixels || m_pcm; }
    const std::optional<FormatDescription> &formatDescription() const { return m_format; }
    int64_t numSamples() const { return m_sampleCount; }
    MediaTime presentationTimeStamp() const { return m_timing.presentationTimeStamp; }
    MediaTime decodeTimeStamp() const { return m_timing.decodeTimeStamp; }
    MediaTime duration() const { return m_timing.duration; }

    // Per-sample attachments; none unless a source set them (never created on reading).
    std::optional<QList<QVariantMap>> sampleAttachments() const;
    void setSampleAttachments(QList<QVariantMap> attachments);

    // The same samples with one new timing entry; none when this buffer is invalid.
    std::optional<SampleBuffer> copyWithTiming(const SampleTiming &timing) const;

    std::shared_ptr<const PixelBuffer> imageBuffer() const { return m_pixels; }
    // The audio samples, when the data is ready.
    std::shared_ptr<const PcmBuffer> audioData() const { return m_pcm; }
    // Copies `frameCount` frames from `frameOffset` into `into`'s audio buffer list, converting
    // layout when the formats' interleaving differs.
    MediaStatus copyPcmDataIntoAudioBufferList(int64_t frameOffset, int64_t frameCount, PcmBuffer &into) const;

private:
    bool m_valid = false;
    std::optional<FormatDescription> m_format;
    int64_t m_sampleCount = 0;
    SampleTiming m_timing;
    std::shared_ptr<const QList<QVariantMap>> m_attachments;
    std::shared_ptr<const PixelBuffer> m_pixels;
    std::shared_ptr<const PcmBuffer> m_pcm;
};
