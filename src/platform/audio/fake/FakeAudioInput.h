#pragma once

#include "platform/audio/AudioInput.h"

#include <QString>

#include <mutex>
#include <optional>

// A microphone that delivers the buffers a test hands it, with the times it chooses, on the
// test's thread.
class FakeAudioInput final : public AudioInput
{
public:
    PcmFormat inputFormat() override { return m_format; }
    void installTap(uint32_t bufferSize, const PcmFormat &format, TapBlock block) override;
    void removeTap() override;
    void prepare() override { m_prepared = true; }
    void start() override;
    void stop() override;

    // Script.
    void setInputFormat(const PcmFormat &format) { m_format = format; }
    void failStart(QString error) { m_startError = std::move(error); }
    // Calls the tap, when one is installed and the input runs; false otherwise.
    bool deliver(const PcmBuffer &buffer, const AudioTime &when);

    // Record.
    bool isPrepared() const { return m_prepared; }
    bool isRunning() const { return m_running; }
    bool hasTap() const;
    uint32_t tapBufferSize() const { return m_tapBufferSize; }
    std::optional<PcmFormat> tapFormat() const { return m_tapFormat; }

private:
    PcmFormat m_format = PcmFormat::standard(44'100, 1);
    std::optional<QString> m_startError;
    mutable std::mutex m_mutex;
    TapBlock m_tap;
    uint32_t m_tapBufferSize = 0;
    std::optional<PcmFormat> m_tapFormat;
    bool m_prepared = false;
    bool m_running = false;
};
