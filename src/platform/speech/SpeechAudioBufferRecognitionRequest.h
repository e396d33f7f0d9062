#pragma once

#include "platform/media/PcmBuffer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

// Audio handed to a speech recognition as it is recorded. The recorder appends from its audio
// thread; the recognition takes the buffers from its own.
class SpeechAudioBufferRecognitionRequest
{
public:
    bool shouldReportPartialResults() const;
    void setShouldReportPartialResults(bool report);

    // Keeps a copy of the buffer.
    void appendAudioPcmBuffer(const PcmBuffer &buffer);
    // No more audio will come.
    void endAudio();

    // The oldest buffer not yet taken; none when the audio has ended and every buffer was taken, or
    // when nothing arrived within the timeout.
    std::optional<PcmBuffer> takeBuffer(std::chrono::milliseconds timeout);
    bool isFinished() const;
    int appendedBufferCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_bufferAppended;
    std::deque<PcmBuffer> m_buffers;
    bool m_shouldReportPartialResults = false;
    bool m_audioEnded = false;
    int m_appendedBufferCount = 0;
};
