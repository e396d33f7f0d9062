/*
 * Keeps a list of what was scheduled, passes each buffer to an optional observer and then signals
 * it. Nothing is played: play() and stop() just switch a flag and leave the list alone.
 */
#include "platform/audio/fake/FakePlayerNode.h"

#include "diagnostics/TextError.h"

void FakePlayerNode::failScheduling(QString error)
{
    std::lock_guard lock(m_mutex);
    m_schedulingError = std::move(error);
}

void FakePlayerNode::scheduleBuffer(const PcmBuffer &buffer, const AudioTime &when)
{
    {
        std::lock_guard lock(m_mutex);
        // A refused buffer is neither recorded, observed nor signalled.
        if (m_schedulingError)
            throw TextError(*m_schedulingError);
        m_scheduled.push_back({buffer.frameLength(), when, buffer.format()});
        // Runs under the mutex, so the observer must not call this node's locking methods, such as
        // scheduled() or isPlaying().
        if (m_observer)
            m_observer(buffer, when);
    }
    // Emitted after the lock is released, so a directly connected slot can call scheduled().
    emit bufferScheduled();
}

void FakePlayerNode::setObserver(OfflineMixer::ScheduledAudioObserver observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void FakePlayerNode::play()
{
    std::lock_guard lock(m_mutex);
    m_playing = true;
}

void FakePlayerNode::stop()
{
    std::lock_guard lock(m_mutex);
    m_playing = false;
}

bool FakePlayerNode::isPlaying() const
{
    std::lock_guard lock(m_mutex);
    return m_playing;
}

std::vector<FakePlayerNode::Scheduled> FakePlayerNode::scheduled() const
{
    std::lock_guard lock(m_mutex);
    return m_scheduled;
}
