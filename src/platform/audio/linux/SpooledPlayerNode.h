#pragma once

#include "platform/audio/OfflineMixer.h"
#include "platform/audio/PlayerNode.h"
#include "platform/audio/linux/AudioSpool.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct SwrContext;

// A player node whose scheduled buffers wait in the mixer's spool file. While rendering it reads them
// back in order, fills gaps with silence and resamples to the mixer's rate and channels.
class SpooledPlayerNode final : public PlayerNode
{
public:
    SpooledPlayerNode(const PcmFormat &format, std::shared_ptr<AudioSpool> spool, std::shared_ptr<std::mutex> spoolMutex,
                      std::shared_ptr<const std::atomic<int64_t>> renderedFrames);
    ~SpooledPlayerNode() override;

    void scheduleBuffer(const PcmBuffer &buffer, const AudioTime &when) override;
    void play() override;
    void stop() override;
    bool isPlaying() const override;

    const PcmFormat &format() const { return m_format; }
    // Also gets every buffer scheduled from now on.
    void setObserver(OfflineMixer::ScheduledAudioObserver observer);

    // Adds this node's next `frameCount` frames at `outputFormat` into `mix`, which starts at the
    // mixer's frame `outputFrame`.
    void mixInto(PcmBuffer &mix, int64_t outputFrame, uint32_t frameCount);

private:
    struct Scheduled
    {
        int64_t start; // source frames from the moment the node started playing
        uint32_t frameCount;
        uint32_t consumed;
        int64_t spoolOffset;
    };

    void prepareResampler(const PcmFormat &outputFormat);
    void resampleMore(uint32_t wantedFrames);

    PcmFormat m_format;
    std::shared_ptr<AudioSpool> m_spool;
    std::shared_ptr<std::mutex> m_mutex;
    std::shared_ptr<const std::atomic<int64_t>> m_renderedFrames;
    OfflineMixer::ScheduledAudioObserver m_observer;
    std::deque<Scheduled> m_scheduled;
    std::vector<float> m_interleaved; // one chunk of source frames, reused
    bool m_playing = false;
    int64_t m_playStart = 0; // mixer frame at play()
    int64_t m_sourceCursor = 0;
    int64_t m_nextStart = 0;  // where a buffer without its own time goes

    SwrContext *m_resampler = nullptr;
    PcmFormat m_outputFormat;
    std::vector<std::vector<float>> m_resampled; // per output channel
    size_t m_resampledFrames = 0;
};
