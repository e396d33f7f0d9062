#pragma once

#include "platform/audio/AudioInput.h"
#include "platform/audio/linux/PulseRecordStream.h"

#include <mutex>
#include <optional>

// The default PulseAudio source as the input node. Taps get exactly the requested number of frames,
// deinterleaved, cut from the stream's ~20 ms fragments.
class PulseAudioInput final : public AudioInput
{
public:
    PulseAudioInput();

    PcmFormat inputFormat() override;
    void installTap(uint32_t bufferSize, const PcmFormat &format, TapBlock block) override;
    void removeTap() override;
    void setFailureHandler(FailureBlock block) override;
    void prepare() override;
    void start() override;
    void stop() override;

private:
    void deliver(const float *interleaved, uint32_t frameCount, uint64_t hostTime);

    PulseRecordStream m_stream;
    std::optional<PcmFormat> m_inputFormat;
    std::mutex m_tapMutex;
    TapBlock m_tap;
    FailureBlock m_failureHandler;
    std::optional<PcmBuffer> m_pending;
    PcmFormat m_streamFormat;
    uint64_t m_pendingHostTime = 0;
    int64_t m_sampleTime = 0;
};
