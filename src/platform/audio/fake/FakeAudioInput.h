#pragma once

#include "platform/audio/AudioInput.h"

#include <QString>

#include <mutex>
#include <optional>
#include <thread>

// A microphone that delivers the buffers a test hands it, with the times it chooses, on the
// test's thread.
class FakeAudioInput final : public AudioInput
{
public:
    PcmFormat inputFormat() override { return m_format; }
    void installTap(uint32_t bufferSize, const PcmFormat &format, TapBlock block) override;
    void removeTap() override;
    void setFailureHandler(FailureBlock block) override;
    void prepare() override { m_prepared = true; }
    void start() override;
    void stop() override;

    // Script.
    void setInputFormat(const PcmFormat &format) { m_format = format; }
    void failStart(QString error) { m_startError = std::move(error); }
    // Calls the tap, when one is installed and the input runs; false otherwise.
    bool deliver(const PcmBuffer &buffer, const AudioTime &when);
    // The running input stops by itself with `error`; false when it was not running.
    bool die(const QString &error);

    // Record.
    bool isPrepared() const { return m_prepared; }
    bool isRunning() const { return m_running; }
    // The thread of the last start().
    std::thread::id startThread() const { return m_startThread; }
    bool hasTap() const;
    uint32_t tapBufferSize() const { return m_tapBufferSize; }
    std::optional<PcmFormat> tapFormat() const { return m_tapFormat; }

private:
    PcmFormat m_format = PcmFormat::standard(44'100, 1);
    std::optional<QString> m_startError;
    mutable std::mutex m_mutex;
    TapBlock m_tap;
    FailureBlock m_failureHandler;
    std::thread::id m_startThread;
    uint32_t m_tapBufferSize = 0;
    std::optional<PcmFormat> m_tapFormat;
    bool m_prepared = false;
    bool m_running = false;
};
