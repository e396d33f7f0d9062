/*
 * Renders blocks on demand by summing the attached player nodes into the caller's buffer.
 * enableManualRenderingMode() must come before start(), and renderOffline() returns an error until
 * both have run. The nodes share the mixer's spool, mutex and rendered-frame counter; the counter
 * is the clock from which a node takes its starting position in play().
 */
#include "platform/audio/linux/SpoolingOfflineMixer.h"

#include "diagnostics/TextError.h"

#include <algorithm>

SpoolingOfflineMixer::SpoolingOfflineMixer()
    : m_spool(std::make_shared<AudioSpool>()), m_mutex(std::make_shared<std::mutex>()),
      m_renderedFrames(std::make_shared<std::atomic<int64_t>>(0))
{
}

void SpoolingOfflineMixer::enableManualRenderingMode(const PcmFormat &format, uint32_t maximumFrameCount)
{
    if (!format.isValid() || !format.isStandard() || maximumFrameCount == 0)
        throw TextError(QStringLiteral("manual rendering needs a standard format and a frame count"));
    m_format = format;
    m_maximumFrameCount = maximumFrameCount;
}

PcmFormat SpoolingOfflineMixer::manualRenderingFormat() const
{
    return m_format.value_or(PcmFormat());
}

uint32_t SpoolingOfflineMixer::manualRenderingMaximumFrameCount() const
{
    return m_maximumFrameCount;
}

int64_t SpoolingOfflineMixer::manualRenderingSampleTime() const
{
    return m_renderedFrames->load();
}

std::shared_ptr<PlayerNode> SpoolingOfflineMixer::attachPlayerNode(const PcmFormat &format)
{
    if (!format.isValid() || format.sampleType != PcmFormat::SampleType::float32)
        throw TextError(QStringLiteral("player nodes take 32-bit float audio"));
    auto node = std::make_shared<SpooledPlayerNode>(format, m_spool, m_mutex, m_renderedFrames);
    if (m_makeObserver)
        node->setObserver(m_makeObserver(format));
    m_nodes.push_back(node);
    return node;
}

void SpoolingOfflineMixer::observeScheduledAudio(std::function<ScheduledAudioObserver(const PcmFormat &nodeFormat)> makeObserver)
{
    // Kept for nodes attached later, while the loop covers those already there. An empty factory
    // removes their observers.
    m_makeObserver = std::move(makeObserver);
    for (const auto &node : m_nodes)
        node->setObserver(m_makeObserver ? m_makeObserver(node->format()) : ScheduledAudioObserver());
}

void SpoolingOfflineMixer::prepare()
{
}

void SpoolingOfflineMixer::start()
{
    if (!m_format)
        throw TextError(QStringLiteral("the offline mixer renders only in manual rendering mode"));
    m_running = true;
}

void SpoolingOfflineMixer::stop()
{
    // The frame counter is left alone, so rendering after another start() continues at the same
    // position.
    m_running = false;
}

OfflineMixer::RenderStatus SpoolingOfflineMixer::renderOffline(uint32_t frameCount, PcmBuffer &buffer)
{
    // Refused before anything is written: both the buffer and the position stay as they were.
    if (!m_running || !m_format || buffer.format() != *m_format || frameCount > m_maximumFrameCount
        || frameCount > buffer.frameCapacity())
        return RenderStatus::error;
    const int64_t start = m_renderedFrames->load();
    // Nodes add to what the buffer holds, so it must begin as silence; with no node playing, that
    // silence is the result.
    for (int c = 0; c < buffer.format().channelCount; ++c)
        std::fill_n(buffer.floatChannelData(c), frameCount, 0.0f);
    for (const auto &node : m_nodes)
        node->mixInto(buffer, start, frameCount);
    buffer.setFrameLength(frameCount);
    // Moves on only after every node has mixed, so an exception from a node leaves the position at
    // the start of this block.
    m_renderedFrames->store(start + frameCount);
    return RenderStatus::success;
}
