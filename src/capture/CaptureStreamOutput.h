#pragma once

#include "platform/mediafiles/AssetWriterInput.h"
#include "platform/screen/CaptureStream.h"
#include "platform/audio/PlayerNode.h"

#include <QDateTime>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Receives a recording's screen frames and system audio from the capture stream. Frames go into
// the temporary video; system audio is queued on the mixer's player node. Both are placed on one
// timeline whose origin is the first complete frame. Runs only on the engine's serial queue.
class CaptureStreamOutput
{
public:
    CaptureStreamOutput(std::shared_ptr<AssetWriterInput> videoInput, std::shared_ptr<PlayerNode> captureNode,
                        std::shared_ptr<std::atomic<bool>> shouldIgnoreStream);

    void stream(CaptureStream &stream, const SampleBuffer &sampleBuffer, StreamOutputType type);

    // Told, with the report's text, when system audio cannot be queued; on the serial queue.
    void setAudioQueueFailureHandler(std::function<void(const QString &report)> handler)
    {
        m_audioQueueFailureHandler = std::move(handler);
    }

    const std::optional<QDateTime> &firstSampleDate() const { return m_firstSampleDate; }
    // Zero until the first complete frame.
    const MediaTime &firstSampleCMTime() const { return m_firstSampleCMTime; }
    int64_t lastAudioSampleTime() const { return m_lastAudioSampleTime; }
    const MediaTime &lastSampleCMTime() const { return m_lastSampleCMTime; }
    int droppedFrameCount() const { return m_droppedFrameCount; }
    int consecutiveDroppedFrameCount() const { return m_consecutiveDroppedFrameCount; }
    PlayerNode &captureNode() const { return *m_captureNode; }

private:
    // False when the frame is to be dropped.
    bool acceptScreenSample(const QList<QVariantMap> &attachments);
    void queueSystemAudio(const SampleBuffer &sampleBuffer);
    void writeFrame(const SampleBuffer &sampleBuffer);

    std::shared_ptr<AssetWriterInput> m_videoInput;
    std::shared_ptr<PlayerNode> m_captureNode;
    std::shared_ptr<std::atomic<bool>> m_shouldIgnoreStream;
    std::optional<QDateTime> m_firstSampleDate;
    MediaTime m_firstSampleCMTime = MediaTime::zero();
    int64_t m_lastAudioSampleTime = 0;
    MediaTime m_lastSampleCMTime = MediaTime::zero();
    int m_droppedFrameCount = 0;
    int m_consecutiveDroppedFrameCount = 0;
    std::function<void(const QString &report)> m_audioQueueFailureHandler;
};
