#pragma once

#include "platform/audio/OfflineMixer.h"
#include "platform/audio/fake/FakePlayerNode.h"

#include <QString>

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// A mixer whose renders succeed with silence unless a test scripts their outcomes.
class FakeOfflineMixer final : public OfflineMixer
{
public:
    void enableManualRenderingMode(const PcmFormat &format, uint32_t maximumFrameCount) override;
    // A default PcmFormat until enableManualRenderingMode() has succeeded.
    PcmFormat manualRenderingFormat() const override { return m_format.value_or(PcmFormat()); }
    uint32_t manualRenderingMaximumFrameCount() const override { return m_maximumFrameCount; }
    int64_t manualRenderingSampleTime() const override;
    std::shared_ptr<PlayerNode> attachPlayerNode(const PcmFormat &format) override;
    void observeScheduledAudio(std::function<ScheduledAudioObserver(const PcmFormat &nodeFormat)> makeObserver) override;
    // Just leaves a record; start() does not require it.
    void prepare() override { m_prepared = true; }
    void start() override;
    void stop() override { m_running = false; }
    RenderStatus renderOffline(uint32_t frameCount, PcmBuffer &buffer) override;

    // Script. Each render takes the next scripted outcome; once they run out, renders succeed.
    void failManualRenderingMode(QString error) { m_modeError = std::move(error); }
    // Holds for each later start(), as no setter clears it.
    void failStart(QString error) { m_startError = std::move(error); }
    void scriptRenderStatuses(std::vector<RenderStatus> statuses);
    // Takes precedence over the scripted statuses.
    void scriptRenderThrow(QString error) { m_renderError = std::move(error); }

    // Record.
    std::vector<std::shared_ptr<FakePlayerNode>> nodes() const { return m_nodes; }
    bool isPrepared() const { return m_prepared; }
    bool isRunning() const { return m_running; }
    std::vector<uint32_t> renderRequests() const;

private:
    std::optional<PcmFormat> m_format;
    uint32_t m_maximumFrameCount = 0;
    std::optional<QString> m_modeError;
    std::optional<QString> m_startError;
    std::optional<QString> m_renderError;
    // Mutable so that const getters can lock it.
    mutable std::mutex m_mutex;
    // Consumed from the front, one per render that does not throw.
    std::deque<RenderStatus> m_statuses;
    std::vector<uint32_t> m_requests;
    // Frames rendered successfully so far: after two renders of 480 it is 960. stop() does not
    // reset it.
    int64_t m_sampleTime = 0;
    std::vector<std::shared_ptr<FakePlayerNode>> m_nodes;
    // Kept after use, because nodes attached later need an observer from it as well.
    std::function<ScheduledAudioObserver(const PcmFormat &)> m_makeObserver;
    bool m_prepared = false;
    bool m_running = false;
};
