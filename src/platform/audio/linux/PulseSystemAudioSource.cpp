/*
 * Turns the chunks of a record stream on the default monitor into 48 kHz stereo sample buffers for
 * the caller's handler. The stream's callback copies and stamps each chunk, then passes the
 * delivery to the caller's queue. A flag shared with that queued work is tested just before a
 * handler runs, so deliveries still waiting when stop() clears it are dropped.
 */
#include "platform/audio/linux/PulseSystemAudioSource.h"

namespace {

// What a capture stream delivers when its audio settings are left alone.
constexpr double sampleRate = 48'000;
constexpr int channelCount = 2;

} // namespace

PulseSystemAudioSource::PulseSystemAudioSource()
    : m_stream(PulseRecordStream::defaultMonitor, QByteArrayLiteral("System audio"))
{
}

PulseSystemAudioSource::~PulseSystemAudioSource()
{
    stop();
}

PcmFormat PulseSystemAudioSource::format() const
{
    return PcmFormat::standard(sampleRate, channelCount);
}

void PulseSystemAudioSource::start(const MediaClock &clock, CallbackQueue queue, SampleHandler onSample, StopHandler onStoppedWithError)
{
    stop();
    // A new flag for each start: work left over from the previous run still holds the old one,
    // which stays false, so it can't reach the handlers of this run.
    auto active = std::make_shared<std::atomic<bool>>(true);
    m_active = active;
    const PcmFormat pcmFormat = format();
    auto onChunk = [=](const float *interleaved, uint32_t frames, uint64_t hostTime) {
        auto pcm = PcmBuffer::create(pcmFormat, frames);
        pcm->setFrameLength(frames);
        for (int c = 0; c < channelCount; ++c) {
            float *target = pcm->floatChannelData(c);
            for (uint32_t f = 0; f < frames; ++f)
                target[f] = interleaved[size_t(f) * channelCount + size_t(c)];
        }
        const SampleTiming timing{MediaTime(1, int32_t(sampleRate)),
                                  clock.fromHostTime(MediaClock::hostTimeToMediaTime(hostTime)), MediaTime::invalid()};
        SampleBuffer buffer = SampleBuffer::audio(std::make_shared<const PcmBuffer>(std::move(*pcm)), timing);
        buffer.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(SampleBuffer::FrameStatus::complete)}}});
        queue([active, onSample, buffer] {
            if (active->load())
                onSample(buffer);
        });
    };
    auto onFailure = [=](const QByteArray &error) {
        queue([active, onStoppedWithError, error] {
            // The exchange lets one failure through per run at most, and also silences audio that
            // is still queued behind it.
            if (active->exchange(false) && onStoppedWithError)
                onStoppedWithError(QString::fromUtf8(error));
        });
    };
    m_stream.start(pcmFormat, onChunk, onFailure);
}

void PulseSystemAudioSource::stop()
{
    // The stream goes first, so nothing new is queued; clearing the flag then cancels what already
    // was.
    m_stream.stop();
    if (m_active)
        m_active->store(false);
}
