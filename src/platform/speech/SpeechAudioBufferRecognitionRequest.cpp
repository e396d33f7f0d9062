/*
 * A queue between one side that appends audio and another that takes it, with a mutex over all
 * state and a condition variable to wake the taker. Ending the audio closes the queue to new
 * buffers but leaves the queued ones to be taken, so the request is finished only when both
 * conditions hold.
 */
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"

bool SpeechAudioBufferRecognitionRequest::shouldReportPartialResults() const
{
    std::lock_guard lock(m_mutex);
    return m_shouldReportPartialResults;
}

void SpeechAudioBufferRecognitionRequest::setShouldReportPartialResults(bool report)
{
    std::lock_guard lock(m_mutex);
    m_shouldReportPartialResults = report;
}

void SpeechAudioBufferRecognitionRequest::appendAudioPcmBuffer(const PcmBuffer &buffer)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_audioEnded)
            return;
        m_buffers.push_back(buffer);
        ++m_appendedBufferCount;
    }
    m_bufferAppended.notify_one();
}

void SpeechAudioBufferRecognitionRequest::endAudio()
{
    {
        std::lock_guard lock(m_mutex);
        m_audioEnded = true;
    }
    m_bufferAppended.notify_all();
}

std::optional<PcmBuffer> SpeechAudioBufferRecognitionRequest::takeBuffer(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The predicate covers spurious wakeups and a buffer or an end that came before the wait.
    m_bufferAppended.wait_for(lock, timeout, [this] { return m_audioEnded || !m_buffers.empty(); });
    // Tested before the end flag matters, so buffers queued before endAudio() still come out.
    if (m_buffers.empty())
        return std::nullopt;
    PcmBuffer buffer = std::move(m_buffers.front());
    m_buffers.pop_front();
    return buffer;
}

bool SpeechAudioBufferRecognitionRequest::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_audioEnded && m_buffers.empty();
}

int SpeechAudioBufferRecognitionRequest::appendedBufferCount() const
{
    std::lock_guard lock(m_mutex);
    return m_appendedBufferCount;
}
