#pragma once

#include "platform/audio/SystemAudioSource.h"

#include <mutex>
#include <optional>

// System audio that a test delivers buffer by buffer, through the queue given to start().
class FakeSystemAudioSource final : public SystemAudioSource
{
public:
    void start(const MediaClock &clock, CallbackQueue queue, SampleHandler onSample, StopHandler onStoppedWithError) override;
    void stop() override;
    PcmFormat format() const override { return m_format; }

    // Script.
    void setFormat(const PcmFormat &format) { m_format = format; }
    // Starts fail with `error` from now on; none lets them succeed again.
    void failStart(std::optional<QString> error);
    // Submits the buffer to the handler; false when the source is not running.
    bool deliver(const SampleBuffer &buffer);
    // An audio buffer in this source's format: `frames` of silence presented at `time`.
    SampleBuffer makeBuffer(const MediaTime &time, uint32_t frames) const;
    void failWhileRunning(const QString &error);

    // Record.
    bool isRunning() const;
    std::optional<MediaClock> clock() const;

private:
    PcmFormat m_format = PcmFormat::standard(48'000, 2);
    std::optional<QString> m_startError;
    mutable std::mutex m_mutex;
    bool m_running = false;
    std::optional<MediaClock> m_clock;
    CallbackQueue m_queue;
    SampleHandler m_onSample;
    StopHandler m_onStopped;
};
