/*
 * Declares the system audio source, which owns one record stream and translates its chunks into
 * sample buffers.
 */
#pragma once

#include "platform/audio/SystemAudioSource.h"
#include "platform/audio/linux/PulseRecordStream.h"

#include <atomic>
#include <memory>

// The monitor of the default PulseAudio sink: what the speakers play.
class PulseSystemAudioSource final : public SystemAudioSource
{
public:
    PulseSystemAudioSource();
    ~PulseSystemAudioSource() override;

    void start(const MediaClock &clock, CallbackQueue queue, SampleHandler onSample, StopHandler onStoppedWithError) override;
    void stop() override;
    PcmFormat format() const override;

private:
    PulseRecordStream m_stream;
    // Replaced by each start(); queued deliveries share ownership, so the flag may outlive this
    // object.
    std::shared_ptr<std::atomic<bool>> m_active;
};
