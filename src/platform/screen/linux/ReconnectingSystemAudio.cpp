#include "platform/screen/linux/ReconnectingSystemAudio.h"

#include <chrono>
#include <exception>

ReconnectingSystemAudio::ReconnectingSystemAudio(std::unique_ptr<SystemAudioSource> source, LossHandler onLost)
    : m_source(std::move(source)), m_onLost(std::move(onLost))
{
}

ReconnectingSystemAudio::~ReconnectingSystemAudio()
{
    stop();
}

void ReconnectingSystemAudio::start(const MediaClock &clock, SystemAudioSource::SampleHandler onSample)
{
    m_clock = clock;
    m_onSample = std::move(onSample);
    startSource(*m_clock, m_onSample);
}

void ReconnectingSystemAudio::stop()
{
    std::thread reconnecting;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        reconnecting = std::move(m_reconnectThread);
    }
    m_wake.notify_all();
    // Joined first: it may be starting the source just now.
    if (reconnecting.joinable())
        reconnecting.join();
    m_source->stop();
}

void ReconnectingSystemAudio::startSource(const MediaClock &clock, const SystemAudioSource::SampleHandler &onSample)
{
    m_source->start(clock, [](std::function<void()> work) { work(); }, onSample,
                    [this](const QString &error) { lose(error); });
}

void ReconnectingSystemAudio::lose(const QString &error)
{
    // On the source's own thread, which cannot start it again: a thread of its own does.
    std::thread finished;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        // Lost again while being started: the reconnecting thread tries once more.
        if (m_lost) {
            m_lostWhileReconnecting = true;
            return;
        }
        m_lost = true;
        // A thread that reconnected before has nothing left to do but end.
        finished = std::move(m_reconnectThread);
        m_reconnectThread = std::thread(&ReconnectingSystemAudio::reconnect, this);
    }
    if (finished.joinable())
        finished.join();
    if (m_onLost)
        m_onLost(error);
}

void ReconnectingSystemAudio::reconnect()
{
    constexpr auto retryInterval = std::chrono::seconds(1);
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, retryInterval, [this] { return m_stopped; }))
                return;
        }
        try {
            startSource(*m_clock, m_onSample);
        } catch (const std::exception &) {
            continue; // the server is not back yet
        }
        std::lock_guard lock(m_mutex);
        if (m_lostWhileReconnecting) {
            m_lostWhileReconnecting = false;
            continue;
        }
        m_lost = false;
        return;
    }
}
