/*
 * Stores the queue and handlers given to start() and submits hand-made buffers through them while
 * running. Submission happens under the same mutex that stop() takes, so once stop() has returned
 * nothing more is submitted.
 */
#include "platform/audio/fake/FakeSystemAudioSource.h"

#include "diagnostics/TextError.h"

void FakeSystemAudioSource::start(const MediaClock &clock, CallbackQueue queue, SampleHandler onSample, StopHandler onStoppedWithError)
{
    std::lock_guard lock(m_mutex);
    // Checked before anything is stored, so a failed start leaves the earlier state as it was.
    if (m_startError)
        throw TextError(*m_startError);
    m_running = true;
    m_clock = clock;
    m_queue = std::move(queue);
    m_onSample = std::move(onSample);
    m_onStopped = std::move(onStoppedWithError);
}

void FakeSystemAudioSource::failStart(std::optional<QString> error)
{
    std::lock_guard lock(m_mutex);
    m_startError = std::move(error);
}

void FakeSystemAudioSource::stop()
{
    std::lock_guard lock(m_mutex);
    m_running = false;
}

bool FakeSystemAudioSource::deliver(const SampleBuffer &buffer)
{
    std::lock_guard lock(m_mutex);
    if (!m_running)
        return false;
    // The handler and buffer are captured by value, as the work may run after this call. A queue
    // that runs it at once does so under the mutex, so the handler must not call back into this
    // source then.
    m_queue([handler = m_onSample, buffer] { handler(buffer); });
    return true;
}

SampleBuffer FakeSystemAudioSource::makeBuffer(const MediaTime &time, uint32_t frames) const
{
    auto pcm = PcmBuffer::create(m_format, frames);
    pcm->setFrameLength(frames);
    // The first time is the duration of one sample, not of the buffer: at 48000 Hz it is 1/48000
    // s, so 480 frames cover 10 ms.
    SampleBuffer buffer = SampleBuffer::audio(std::make_shared<const PcmBuffer>(std::move(*pcm)),
                                              {MediaTime(1, int32_t(m_format.sampleRate)), time, MediaTime::invalid()});
    buffer.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(SampleBuffer::FrameStatus::complete)}}});
    return buffer;
}

void FakeSystemAudioSource::failWhileRunning(const QString &error)
{
    std::lock_guard lock(m_mutex);
    if (!m_running)
        return;
    // Cleared first, so deliver() refuses buffers from here on and a second call reports nothing.
    m_running = false;
    if (m_onStopped)
        m_queue([handler = m_onStopped, error] { handler(error); });
}

bool FakeSystemAudioSource::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

std::optional<MediaClock> FakeSystemAudioSource::clock() const
{
    std::lock_guard lock(m_mutex);
    return m_clock;
}
