/*
 * Passes samples from capture threads to the outputs' queues and carries a stop or failure to the
 * stream's thread. Outputs are added first, and markStarted() closes the list; deliver() then fans
 * samples out while the stream's thread sleeps in waitUntil(), until fail() or requestStop() wakes
 * it and it ends with reportFailure(). One mutex guards the outputs, clock, failure and flags, and
 * it is released before a queue or the delegate is called.
 */
#include "platform/screen/linux/CaptureStreamOutputs.h"

#include "diagnostics/TextError.h"
#include "platform/screen/linux/ReconnectingSystemAudio.h"

#include <chrono>

namespace {

// Takes the host time as nanoseconds: 1500000000 is 1.5 seconds after the clock's epoch.
std::chrono::steady_clock::time_point steadyTimeOf(int64_t hostTime)
{
    // The host clock is CLOCK_MONOTONIC, which std::chrono::steady_clock reads too.
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(hostTime));
}

} // namespace

CaptureStreamOutputs::CaptureStreamOutputs(CaptureStream &stream, CaptureStreamDelegate *delegate)
    : m_stream(stream), m_delegate(delegate)
{
}

CaptureStreamOutputs::~CaptureStreamOutputs()
{
    // Stops the audio while the mutex and outputs that its callbacks use still exist.
    stopSystemAudio();
}

void CaptureStreamOutputs::add(StreamOutputType type, CaptureStream::SampleHandler handler, CallbackQueue queue)
{
    std::lock_guard lock(m_mutex);
    if (m_started)
        throw TextError(QStringLiteral("Outputs cannot be added to a running stream"));
    m_outputs.append({type, std::move(handler), std::move(queue)});
}

bool CaptureStreamOutputs::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

void CaptureStreamOutputs::markStarted(MediaClock clock)
{
    // Flag and clock change under one lock, so no other thread can see the clock before add() is
    // closed.
    std::lock_guard lock(m_mutex);
    m_started = true;
    m_clock = clock;
}

std::optional<MediaClock> CaptureStreamOutputs::clock() const
{
    std::lock_guard lock(m_mutex);
    return m_clock;
}

void CaptureStreamOutputs::startSystemAudio(std::unique_ptr<SystemAudioSource> source, const MediaClock &clock)
{
    m_systemAudio = std::make_unique<ReconnectingSystemAudio>(std::move(source), [this](const QString &error) { loseSystemAudio(error); });
    // Runs on the source's thread; deliver() hands each buffer to the outputs' queues.
    m_systemAudio->start(clock, [this](const SampleBuffer &sample) { deliver(sample, StreamOutputType::audio); });
}

void CaptureStreamOutputs::stopSystemAudio()
{
    if (m_systemAudio)
        m_systemAudio->stop();
}

void CaptureStreamOutputs::deliver(const SampleBuffer &sample, StreamOutputType type)
{
    QList<Output> outputs;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopRequested)
            return;
        // Copied so that the queues are called without the lock; a queue that ran its callable at
        // once could otherwise deadlock on a handler that calls back into this object. Samples
        // already handed over when a stop comes are not withdrawn here.
        outputs = m_outputs;
    }
    for (const Output &output : outputs) {
        if (output.type == type)
            output.queue([handler = output.handler, sample, type] { handler(sample, type); });
    }
}

void CaptureStreamOutputs::fail(const QString &error)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure)
            m_failure = error;
    }
    m_wake.notify_all();
}

std::optional<QString> CaptureStreamOutputs::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

bool CaptureStreamOutputs::requestStop()
{
    bool wasStarted = false;
    {
        std::lock_guard lock(m_mutex);
        // Nothing resets m_started, so a repeated request returns true again.
        wasStarted = m_started;
        m_stopRequested = true;
    }
    m_wake.notify_all();
    return wasStarted;
}

bool CaptureStreamOutputs::waitUntil(int64_t hostTime, const std::function<bool()> &done)
{
    std::unique_lock lock(m_mutex);
    // The condition is checked before sleeping, so a stop that came earlier or a time already past
    // returns at once. `done` runs with the mutex held and must not call methods here that lock
    // it.
    m_wake.wait_until(lock, steadyTimeOf(hostTime), [&] { return m_stopRequested || m_failure.has_value() || (done && done()); });
    // Evaluated anew because the wait also ends for `done` or the time; a stop or failure wins
    // when both hold.
    return m_stopRequested || m_failure.has_value();
}

void CaptureStreamOutputs::wake()
{
    {
        // Taken so that a waiter between its check and its sleep does not miss the change.
        std::lock_guard lock(m_mutex);
    }
    m_wake.notify_all();
}

void CaptureStreamOutputs::reportFailure()
{
    std::optional<QString> failure;
    {
        std::lock_guard lock(m_mutex);
        // A failure that follows a requested stop, such as content vanishing during shutdown,
        // stays unreported.
        if (!m_stopRequested)
            failure = m_failure;
    }
    if (!failure)
        return;
    stopSystemAudio();
    if (m_delegate)
        m_delegate->streamDidStopWithError(m_stream, *failure);
}

void CaptureStreamOutputs::loseSystemAudio(const QString &error)
{
    {
        std::lock_guard lock(m_mutex);
        // Once capture has failed, the delegate hears of that end instead of a separate audio
        // loss.
        if (m_stopRequested || m_failure)
            return;
    }
    if (m_delegate)
        m_delegate->streamDidLoseSystemAudio(m_stream, error);
}
