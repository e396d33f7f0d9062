/*
 * Sorts the stream's samples into video frames for the writer and system audio for the player
 * node, after moving both onto a timeline that starts at the first complete frame. stream()
 * filters a sample, sets the origin if there is none yet, computes the sample's offset from it and
 * hands over to writeFrame() or queueSystemAudio(). Both read that offset from m_lastSampleCMTime,
 * so it has to be set before they run. The stop flag is shared with the object's creator and is
 * checked before anything else.
 */
#include "capture/CaptureStreamOutput.h"

#include "capture/PlainLog.h"
#include "capture/SampleBufferConversions.h"
#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"

namespace {

const QString signature = QStringLiteral("stream(_:didOutputSampleBuffer:of:)");
const QString engineCategory = QStringLiteral("CaptureEngine");

} // namespace

CaptureStreamOutput::CaptureStreamOutput(std::shared_ptr<AssetWriterInput> videoInput, std::shared_ptr<PlayerNode> captureNode,
                                         std::shared_ptr<std::atomic<bool>> shouldIgnoreStream)
    : m_videoInput(std::move(videoInput)), m_captureNode(std::move(captureNode)), m_shouldIgnoreStream(std::move(shouldIgnoreStream))
{
}

void CaptureStreamOutput::stream(CaptureStream &stream, const SampleBuffer &sampleBuffer, StreamOutputType type)
{
    if (m_shouldIgnoreStream->load()) {
        // The category's spelling is what existing log filters match.
        Log::report(signature + QStringLiteral(" stream() called after stream was already stopped; ignoring"),
                    QStringLiteral("StreamOuput"), false);
        return;
    }
    if (!sampleBuffer.isValid())
        return;
    const std::optional<QList<QVariantMap>> &attachments = sampleBuffer.sampleAttachments();
    // acceptScreenSample() takes the first attachment without a check of its own, so an empty list
    // has to end here.
    if (!attachments || attachments->isEmpty())
        return;
    if (type == StreamOutputType::screen && !acceptScreenSample(*attachments))
        return;

    // Zero doubles as "no origin yet". Audio that arrives before the first complete frame is
    // dropped, as there is no picture to place it against.
    if (m_firstSampleCMTime == MediaTime::zero()) {
        if (type == StreamOutputType::audio)
            return;
        m_firstSampleCMTime = sampleBuffer.presentationTimeStamp();
        const std::optional<MediaClock> clock = stream.synchronizationClock();
        if (!clock) {
            Log::report(signature + QStringLiteral(" expected stream to have synchronizationClock"), engineCategory, true);
            return;
        }
        m_firstSampleDate = MediaClock::dateOfHostTime(clock->toHostTime(m_firstSampleCMTime));
    }

    // With an origin of 10 s, a sample stamped 12.5 s lands at 2.5 s.
    m_lastSampleCMTime = sampleBuffer.presentationTimeStamp() - m_firstSampleCMTime;

    if (type == StreamOutputType::audio)
        queueSystemAudio(sampleBuffer);
    else
        writeFrame(sampleBuffer);
}

bool CaptureStreamOutput::acceptScreenSample(const QList<QVariantMap> &attachments)
{
    if (!m_videoInput->isReadyForMoreMediaData()) {
        plainLog(signature + QStringLiteral(" AVAssetWriterInput isn't ready, dropping frame"));
        // The count is raised before the comparison, so the eleventh drop in a row is the first
        // one reported, and each further one is reported again. An accepted input resets this
        // count but not the total below.
        if (++m_consecutiveDroppedFrameCount > 10)
            Log::report(signature + QStringLiteral(" dropped more than 10 consecutive frames"), engineCategory, false);
        if (++m_droppedFrameCount > 100)
            Log::report(signature + QStringLiteral(" dropped more than 100 frames"), engineCategory, false);
        return false;
    }
    m_consecutiveDroppedFrameCount = 0;

    const QVariantMap &info = attachments.first();
    // A frame without a status, or with one that is not an int, is turned away like an incomplete
    // one, so it can never become the timeline's origin.
    const auto status = info.constFind(SampleBuffer::frameStatusKey);
    if (status == info.constEnd() || status->typeId() != QMetaType::Int)
        return false;
    return status->toInt() == int(SampleBuffer::FrameStatus::complete);
}

void CaptureStreamOutput::queueSystemAudio(const SampleBuffer &sampleBuffer)
{
    const std::optional<FormatDescription> &format = sampleBuffer.formatDescription();
    if (!format) {
        Log::report(signature + QStringLiteral(" sampleBuffer.formatDescription is nil"), engineCategory, true);
        return;
    }
    const std::optional<PcmBuffer> pcm = SampleBufferConversions::create(sampleBuffer);
    if (!pcm) {
        Log::report(QStringLiteral("create(from:) AVAudioPCMBuffer failed"), engineCategory, true);
        return;
    }
    if (!format->audioStreamDescription())
        return;
    const double rate = format->audioStreamDescription()->sampleRate;
    // Turns the offset into a position in audio frames. Multiplying before dividing keeps the
    // fraction of a second: 1500/1000 s at 48000 Hz gives 72000000 / 1000 = 72000, where dividing
    // first would give 48000.
    const int64_t sampleTime = int64_t(rate) * m_lastSampleCMTime.value() / m_lastSampleCMTime.timescale();
    try {
        m_captureNode->scheduleBuffer(*pcm, AudioTime::atSampleTime(sampleTime, rate));
    } catch (const std::exception &error) {
        // The queue's storage refused it (a full disk): what is queued so far stays.
        if (m_audioQueueFailureHandler)
            m_audioQueueFailureHandler(signature + QStringLiteral(" failed to queue system audio: ") + describeError(error));
        return;
    }
    // The position just past the buffer: 1024 frames queued at 72000 give 73024. It is left alone
    // when queueing failed, so it covers only audio the node took.
    m_lastAudioSampleTime = sampleTime + pcm->frameLength();
}

void CaptureStreamOutput::writeFrame(const SampleBuffer &sampleBuffer)
{
    // Only the presentation time is replaced; duration and decode time carry over from the
    // original sample.
    const std::optional<SampleBuffer> restamped =
        sampleBuffer.copyWithTiming({sampleBuffer.duration(), m_lastSampleCMTime, sampleBuffer.decodeTimeStamp()});
    if (!restamped) {
        plainLog(signature + QStringLiteral(" couldn't copy CMSampleBuffer, dropping frame"));
        return;
    }
    m_videoInput->append(*restamped);
}
