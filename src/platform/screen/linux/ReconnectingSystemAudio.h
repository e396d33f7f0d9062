#pragma once

#include "platform/audio/SystemAudioSource.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The system audio of a capture stream, which outlives its sound server: when the source ends by
// itself, the loss is reported once and a thread of its own starts the source again, once a
// second and on the same clock, until it runs or this is stopped.
class ReconnectingSystemAudio
{
public:
    using LossHandler = std::function<void(const QString &error)>;

    // `onLost` runs on the source's thread.
    ReconnectingSystemAudio(std::unique_ptr<SystemAudioSource> source, LossHandler onLost);
    ~ReconnectingSystemAudio();

    ReconnectingSystemAudio(const ReconnectingSystemAudio &) = delete;
    ReconnectingSystemAudio &operator=(const ReconnectingSystemAudio &) = delete;

    // Starts the source on `clock`; `onSample` runs on the source's thread. Throws TextError when
    // the source cannot be started.
    void start(const MediaClock &clock, SystemAudioSource::SampleHandler onSample);
    // Once it returns, nothing more is delivered or reported and no thread of this one runs. Safe
    // to call twice.
    void stop();

private:
    void startSource(const MediaClock &clock, const SystemAudioSource::SampleHandler &onSample);
    void lose(const QString &error);
    void reconnect();

    const std::unique_ptr<SystemAudioSource> m_source;
    const LossHandler m_onLost;

    // Set by start(), before any loss.
    std::optional<MediaClock> m_clock;
    SystemAudioSource::SampleHandler m_onSample;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    bool m_lost = false;
    bool m_lostWhileReconnecting = false;
    // Runs only while the source is lost.
    std::thread m_reconnectThread;
};
