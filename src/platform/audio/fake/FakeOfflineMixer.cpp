/*
 * Imitates offline rendering by writing silence and moving a sample clock on, with failures and
 * statuses taken from a script. The nodes it attaches are kept, so that observers can be put on
 * them before or after they are attached. The mutex covers the render state (clock, requests,
 * scripted statuses), not the nodes, the observer factory or the flags.
 */
#include "platform/audio/fake/FakeOfflineMixer.h"

#include "diagnostics/TextError.h"

#include <algorithm>

void FakeOfflineMixer::enableManualRenderingMode(const PcmFormat &format, uint32_t maximumFrameCount)
{
    if (m_modeError)
        throw TextError(*m_modeError);
    m_format = format;
    m_maximumFrameCount = maximumFrameCount;
}

int64_t FakeOfflineMixer::manualRenderingSampleTime() const
{
    std::lock_guard lock(m_mutex);
    return m_sampleTime;
}

std::shared_ptr<PlayerNode> FakeOfflineMixer::attachPlayerNode(const PcmFormat &format)
{
    auto node = std::make_shared<FakePlayerNode>(format);
    if (m_makeObserver)
        node->setObserver(m_makeObserver(format));
    m_nodes.push_back(node);
    return node;
}

void FakeOfflineMixer::observeScheduledAudio(std::function<ScheduledAudioObserver(const PcmFormat &nodeFormat)> makeObserver)
{
    m_makeObserver = std::move(makeObserver);
    // Nodes attached earlier get their observer here, later ones in attachPlayerNode(). An empty
    // factory takes the observers off again.
    for (const auto &node : m_nodes)
        node->setObserver(m_makeObserver ? m_makeObserver(node->connectionFormat()) : ScheduledAudioObserver());
}

void FakeOfflineMixer::start()
{
    if (m_startError)
        throw TextError(*m_startError);
    m_running = true;
}

void FakeOfflineMixer::scriptRenderStatuses(std::vector<RenderStatus> statuses)
{
    std::lock_guard lock(m_mutex);
    // Replaces whatever is left of an earlier script; nothing is appended.
    m_statuses.assign(statuses.begin(), statuses.end());
}

std::vector<uint32_t> FakeOfflineMixer::renderRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

OfflineMixer::RenderStatus FakeOfflineMixer::renderOffline(uint32_t frameCount, PcmBuffer &buffer)
{
    std::lock_guard lock(m_mutex);
    // Recorded before the outcome is known, so renders that throw or fail are listed too.
    m_requests.push_back(frameCount);
    // The error stays set: later renders throw as well, and none of them uses up a scripted
    // status.
    if (m_renderError)
        throw TextError(*m_renderError);
    RenderStatus status = RenderStatus::success;
    if (!m_statuses.empty()) {
        status = m_statuses.front();
        m_statuses.pop_front();
    }
    if (status != RenderStatus::success)
        return status;
    // The buffer and the sample time are left as they were, as with a scripted status other than
    // success.
    if (frameCount > buffer.frameCapacity())
        return RenderStatus::error;
    // Sizes are per buffer: at 4 bytes per frame, 480 frames clear 1920 bytes in each one.
    for (int b = 0; b < buffer.bufferCount(); ++b)
        std::fill_n(buffer.bufferData(b), size_t(frameCount) * size_t(buffer.format().bytesPerFramePerBuffer()), std::byte{0});
    buffer.setFrameLength(frameCount);
    m_sampleTime += frameCount;
    return status;
}
