#pragma once

#include "platform/audio/OfflineMixer.h"
#include "platform/audio/linux/SpooledPlayerNode.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The offline mixer: sums its player nodes, each resampled to the manual-rendering format. Scheduled
// audio waits in one spool file, so memory stays flat however long the recording.
class SpoolingOfflineMixer final : public OfflineMixer
{
public:
    SpoolingOfflineMixer();

    void enableManualRenderingMode(const PcmFormat &format, uint32_t maximumFrameCount) override;
    PcmFormat manualRenderingFormat() const override;
    uint32_t manualRenderingMaximumFrameCount() const override;
    int64_t manualRenderingSampleTime() const override;
    std::shared_ptr<PlayerNode> attachPlayerNode(const PcmFormat &format) override;
    void observeScheduledAudio(std::function<ScheduledAudioObserver(const PcmFormat &nodeFormat)> makeObserver) override;
    void prepare() override;
    void start() override;
    void stop() override;
    RenderStatus renderOffline(uint32_t frameCount, PcmBuffer &buffer) override;

private:
    std::shared_ptr<AudioSpool> m_spool;
    std::shared_ptr<std::mutex> m_mutex;
    std::shared_ptr<std::atomic<int64_t>> m_renderedFrames;
    std::optional<PcmFormat> m_format;
    uint32_t m_maximumFrameCount = 0;
    bool m_running = false;
    std::vector<std::shared_ptr<SpooledPlayerNode>> m_nodes;
    std::function<ScheduledAudioObserver(const PcmFormat &)> m_makeObserver;
};
