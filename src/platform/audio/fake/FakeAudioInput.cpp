/*
 * Plays the part of a microphone by keeping the installed tap and failure handler and calling them
 * straight on the caller's thread. deliver() reaches the tap just while the input runs, from
 * start() until stop() or die(). Changes to the callbacks and the running flag are made under one
 * mutex.
 */
#include "platform/audio/fake/FakeAudioInput.h"

#include "diagnostics/TextError.h"

void FakeAudioInput::installTap(uint32_t bufferSize, const PcmFormat &format, TapBlock block)
{
    std::lock_guard lock(m_mutex);
    m_tap = std::move(block);
    m_tapBufferSize = bufferSize;
    m_tapFormat = format;
}

void FakeAudioInput::removeTap()
{
    std::lock_guard lock(m_mutex);
    m_tap = nullptr;
}

void FakeAudioInput::setFailureHandler(FailureBlock block)
{
    std::lock_guard lock(m_mutex);
    m_failureHandler = std::move(block);
}

void FakeAudioInput::start()
{
    // Set ahead of the failure check, so a start that throws still records its thread.
    m_startThread = std::this_thread::get_id();
    if (m_startError)
        throw TextError(*m_startError);
    std::lock_guard lock(m_mutex);
    m_running = true;
}

bool FakeAudioInput::die(const QString &error)
{
    // Called from a copy once the lock is gone: the handler may call stop() or removeTap(), which
    // take the same non-recursive mutex. deliver() does the same with the tap.
    FailureBlock handler;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return false;
        m_running = false;
        handler = m_failureHandler;
    }
    if (handler)
        handler(error);
    return true;
}

void FakeAudioInput::stop()
{
    std::lock_guard lock(m_mutex);
    m_running = false;
}

bool FakeAudioInput::hasTap() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_tap);
}

bool FakeAudioInput::deliver(const PcmBuffer &buffer, const AudioTime &when)
{
    TapBlock tap;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running || !m_tap)
            return false;
        tap = m_tap;
    }
    tap(buffer, when);
    return true;
}
