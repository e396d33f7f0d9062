/*
 * Collects encoder inputs and optional per-source audio tracks, then connects them to one muxer
 * that writes the file. Inputs are added first; startWriting() creates the muxer, attaches and
 * opens the encoders and opens the file. Status and error come from the muxer, and its existence
 * marks that writing was attempted. Source tracks may still join while the muxer is writing.
 * finishWriting() ends the encoders and the file on a thread of its own, which the destructor
 * joins.
 */
#include "platform/mediafiles/linux/FfmpegAssetWriter.h"

#include "platform/mediafiles/linux/FfmpegMuxer.h"
#include "platform/mediafiles/linux/FfmpegWriterInput.h"

#include <algorithm>

#include <malloc.h>

namespace {

// Per channel; the sources are speech and system sounds kept for a crash, not the final mix.
constexpr int sourceTrackBitRatePerChannel = 64'000;

// Times count in samples, with the rate cut to a whole number as timescale: sample time 96000 at
// 48000 Hz becomes 2 s.
SampleBuffer scheduledAudio(const PcmBuffer &pcm, const AudioTime &when)
{
    const auto rate = int32_t(when.sampleRate());
    return SampleBuffer::audio(std::make_shared<const PcmBuffer>(pcm),
                               {MediaTime(1, rate), MediaTime(when.sampleTime(), rate), MediaTime::invalid()});
}

} // namespace

FfmpegAssetWriter::FfmpegAssetWriter(const QString &path) : m_path(path)
{
}

FfmpegAssetWriter::~FfmpegAssetWriter()
{
    // Joined first, so the finishing thread is done with the inputs before they are finished here;
    // destroying a joinable std::thread would end the program.
    if (m_finisher.joinable())
        m_finisher.join();
    for (const auto &input : m_inputs)
        input->finishEncoding();
    for (const auto &track : m_sourceTracks)
        track->finishEncoding();
}

QString FfmpegAssetWriter::outputPath() const
{
    return m_path;
}

AssetWriter::Status FfmpegAssetWriter::status() const
{
    return m_muxer ? m_muxer->status() : Status::unknown;
}

std::optional<QString> FfmpegAssetWriter::error() const
{
    return m_muxer ? m_muxer->error() : std::nullopt;
}

bool FfmpegAssetWriter::canAdd(const std::shared_ptr<AssetWriterInput> &input) const
{
    const auto ffmpegInput = std::dynamic_pointer_cast<FfmpegWriterInput>(input);
    // Takes one input per media type, and none once startWriting() has created the muxer. A null
    // or foreign input fails the cast.
    return !m_muxer && ffmpegInput && !ffmpegInput->isAttached()
        && std::none_of(m_inputs.begin(), m_inputs.end(), [&](const auto &added) { return added->mediaType() == input->mediaType(); });
}

void FfmpegAssetWriter::add(std::shared_ptr<AssetWriterInput> input)
{
    if (canAdd(input))
        m_inputs.push_back(std::dynamic_pointer_cast<FfmpegWriterInput>(input));
}

void FfmpegAssetWriter::addSourceTracks(OfflineMixer &mixer)
{
    m_keepsSourceTracks = true;
    // The weak pointer keeps the mixer's callback from extending the writer's life. It needs a
    // writer owned by a shared_ptr; otherwise lock() yields null and no track is made.
    mixer.observeScheduledAudio([writer = weak_from_this()](const PcmFormat &format) -> OfflineMixer::ScheduledAudioObserver {
        const std::shared_ptr<FfmpegAssetWriter> self = writer.lock();
        const std::shared_ptr<FfmpegWriterInput> track = self ? self->addSourceTrack(format) : nullptr;
        if (!track)
            return {};
        return [track](const PcmBuffer &buffer, const AudioTime &when) {
            // A rate below 1 would be cut to a timescale of 0 in scheduledAudio().
            if (when.isSampleTimeValid() && when.sampleRate() >= 1)
                track->append(scheduledAudio(buffer, when));
        };
    });
}

std::shared_ptr<FfmpegWriterInput> FfmpegAssetWriter::addSourceTrack(const PcmFormat &format)
{
    if (!format.isValid() || (m_muxer && m_muxer->status() != Status::writing))
        return nullptr;
    AudioSettings settings;
    settings.sampleRate = format.sampleRate;
    // The channel count is limited to mono or stereo, and the bit rate follows it: six channels
    // become two, at 128000 bits per second.
    settings.channelCount = std::clamp(format.channelCount, 1, 2);
    settings.bitRate = sourceTrackBitRatePerChannel * settings.channelCount;
    auto track = std::make_shared<FfmpegWriterInput>(settings);
    // A track that arrives after startWriting() has missed its attach and open loops, so both
    // happen here. It is kept only if its encoder opens.
    if (m_muxer) {
        track->attach(m_muxer);
        if (!track->openEncoder())
            return nullptr;
    }
    m_sourceTracks.push_back(track);
    return track;
}

bool FfmpegAssetWriter::startWriting()
{
    if (m_muxer)
        return false;
    // Recording in real time is what a crash can interrupt: such files are written as fragments.
    const bool fragmented = std::any_of(m_inputs.begin(), m_inputs.end(), [](const auto &input) { return input->expectsMediaDataInRealTime(); });
    // Set before anything can fail, so a failed start can't be retried on the same writer.
    m_muxer = std::make_shared<FfmpegMuxer>(m_path, fragmented);
    if (!m_muxer->allocate())
        return false;
    for (const auto &input : m_inputs)
        input->attach(m_muxer);
    for (const auto &track : m_sourceTracks)
        track->attach(m_muxer);
    // Source tracks don't count as inputs: a writer that has only those fails here.
    if (m_inputs.empty()) {
        m_muxer->fail(QStringLiteral("a writer needs at least one input"));
        return false;
    }
    for (const auto &input : m_inputs) {
        if (!input->openEncoder())
            return false;
    }
    for (const auto &track : m_sourceTracks) {
        if (!track->openEncoder())
            return false;
    }
    return m_muxer->open(m_keepsSourceTracks ? FfmpegMuxer::Header::withFirstPacket : FfmpegMuxer::Header::now);
}

void FfmpegAssetWriter::startSession(const MediaTime &sourceTime)
{
    if (m_muxer)
        m_muxer->setSession(sourceTime);
}

void FfmpegAssetWriter::endSession(const MediaTime &sourceTime)
{
    if (m_muxer)
        m_muxer->setSessionEnd(sourceTime);
}

void FfmpegAssetWriter::finishWriting(std::function<void()> completion)
{
    // With nothing started, or a finish already begun, the completion runs at once on the caller's
    // thread and does not wait for the earlier finish.
    if (!m_muxer || m_finisher.joinable()) {
        if (completion)
            completion();
        return;
    }
    // The thread holds its own references to the muxer and tracks instead of using `this`. The
    // completion runs on this thread, after the muxer has finished.
    m_finisher = std::thread([muxer = m_muxer, inputs = m_inputs, tracks = m_sourceTracks, completion = std::move(completion)] {
        for (const auto &input : inputs)
            input->finishEncoding();
        for (const auto &track : tracks)
            track->finishEncoding();
        muxer->finish();
        // The encoders' frames were freed in pieces the allocator keeps for itself: hand the free
        // pages back before whatever follows (the stop's own encoder) asks for its own.
        malloc_trim(0);
        if (completion)
            completion();
    });
}
