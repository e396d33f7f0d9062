/*
 * Converts audio in both directions between PCM buffers and sample buffers. Towards a sample
 * buffer it goes through a format description, an empty sample buffer and then the audio data; the
 * first step that returns a bad status ends the call through one shared helper, which reports and
 * throws. The way back has no error of its own and answers unusable input with an empty optional.
 */
#include "capture/SampleBufferConversions.h"

#include "capture/SampleBufferError.h"
#include "diagnostics/Log.h"

namespace {

const QString category = QStringLiteral("CMSampleBuffer");
const QString signature = QStringLiteral("create(from:presentationTimeStamp:sampleCount:)");

// The status is appended directly to `what`, so each caller's text ends in a space. Being
// noreturn, it lets the callers go on without an else.
[[noreturn]] void fail(const QString &what, SampleBufferError::Case failure, MediaStatus status)
{
    Log::report(signature + what + QString::number(status), category, true);
    throw SampleBufferError(failure, status);
}

} // namespace

namespace SampleBufferConversions {

SampleBuffer create(const PcmBuffer &pcm, const MediaTime &presentationTimeStamp, int64_t sampleCount)
{
    std::optional<FormatDescription> format;
    if (const MediaStatus status = FormatDescription::createAudio(pcm.format(), format); status != MediaStatusCode::noError)
        fail(QStringLiteral(" CMAudioFormatDescriptionCreate returned error "), SampleBufferError::Case::formatDescriptionCreationFailed,
             status);

    // The duration is that of one sample, not of the whole buffer: at 48000 Hz it is 1/48000 s, so
    // 1024 samples span about 21 ms. The cast drops any fraction of the rate.
    const SampleTiming timing{MediaTime(1, int32_t(pcm.format().sampleRate)), presentationTimeStamp, MediaTime::invalid()};
    SampleBuffer sampleBuffer;
    if (const MediaStatus status = SampleBuffer::create(*format, sampleCount, timing, sampleBuffer); status != MediaStatusCode::noError)
        fail(QStringLiteral(" CMSampleBufferCreate returned error "), SampleBufferError::Case::sampleBufferCreationFailed, status);

    if (const MediaStatus status = sampleBuffer.setDataBufferFromAudioBufferList(pcm); status != MediaStatusCode::noError)
        fail(QStringLiteral(" CMSampleBufferSetDataBufferFromAudioBufferList returned error "),
             SampleBufferError::Case::bufferSettingFailed, status);
    return sampleBuffer;
}

std::optional<PcmBuffer> create(const SampleBuffer &sampleBuffer)
{
    const std::optional<FormatDescription> &format = sampleBuffer.formatDescription();
    if (!format || !format->audioStreamDescription())
        return std::nullopt;
    const int64_t frames = sampleBuffer.numSamples();
    // PCM buffers count frames in 32 bits; without this check 4294967296 frames would wrap to 0 in
    // the casts below.
    if (frames < 0 || frames > int64_t(UINT32_MAX))
        return std::nullopt;
    std::optional<PcmBuffer> pcm = PcmBuffer::create(*format->audioStreamDescription(), uint32_t(frames));
    if (!pcm)
        return std::nullopt;
    pcm->setFrameLength(uint32_t(frames));
    sampleBuffer.copyPcmDataIntoAudioBufferList(0, frames, *pcm);
    return pcm;
}

} // namespace SampleBufferConversions
