/*
 * Plays scheduled buffers into an offline mix through a spool, so that only their positions stay
 * in memory. scheduleBuffer() interleaves the samples, appends them to the spool and queues where
 * they start; mixInto() pulls them back through a resampler and adds them to the mixer's block.
 * Positions count in the node's own source frames, with frame 0 at the mixer frame where play()
 * was called. The mutex is shared with the owner of the spool and guards the queue, the play state
 * and the resampler.
 */
#include "platform/audio/linux/SpooledPlayerNode.h"

#include "diagnostics/TextError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t chunkFrames = 4096;

} // namespace

SpooledPlayerNode::SpooledPlayerNode(const PcmFormat &format, std::shared_ptr<AudioSpool> spool, std::shared_ptr<std::mutex> spoolMutex,
                                     std::shared_ptr<const std::atomic<int64_t>> renderedFrames)
    : m_format(format), m_spool(std::move(spool)), m_mutex(std::move(spoolMutex)), m_renderedFrames(std::move(renderedFrames))
{
}

SpooledPlayerNode::~SpooledPlayerNode()
{
    swr_free(&m_resampler);
}

void SpooledPlayerNode::scheduleBuffer(const PcmBuffer &buffer, const AudioTime &when)
{
    // Only channel count and sample type must match; interleaving is handled below, and a
    // different rate affects just the conversion of the start time, not the samples.
    if (buffer.format().channelCount != m_format.channelCount || buffer.format().sampleType != PcmFormat::SampleType::float32)
        throw TextError(QStringLiteral("buffer format does not match the player node's"));
    const uint32_t frames = buffer.frameLength();
    if (frames == 0)
        return;
    {
        // Before the spool, which may refuse it: what the observer keeps is then kept anyway.
        std::lock_guard lock(*m_mutex);
        if (m_observer)
            m_observer(buffer, when);
    }
    // Interleave once so that reading back is one contiguous read.
    const int channels = m_format.channelCount;
    // The mutex is not held while copying, so a render need not wait for it.
    std::vector<float> interleaved(size_t(frames) * size_t(channels));
    if (buffer.format().interleaved) {
        std::memcpy(interleaved.data(), buffer.bufferData(0), interleaved.size() * sizeof(float));
    } else {
        for (int c = 0; c < channels; ++c) {
            const float *source = buffer.floatChannelData(c);
            for (uint32_t f = 0; f < frames; ++f)
                interleaved[size_t(f) * size_t(channels) + size_t(c)] = source[f];
        }
    }
    std::lock_guard lock(*m_mutex);
    int64_t start = m_nextStart;
    // A time given at another rate is converted to source frames, rounding down: sample 22050 at
    // 44100 Hz becomes frame 24000 in a 48000 Hz node. Without a valid time the buffer follows the
    // furthest end scheduled so far.
    if (when.isSampleTimeValid() && when.sampleRate() > 0)
        start = when.sampleRate() == m_format.sampleRate ? when.sampleTime()
                                                         : int64_t(std::floor(double(when.sampleTime()) * m_format.sampleRate / when.sampleRate()));
    const int64_t offset = m_spool->append(interleaved.data(), interleaved.size() * sizeof(float));
    m_scheduled.push_back({start, frames, 0, offset});
    // The max keeps this from moving back when a buffer is placed early: with 5000 here, 100
    // frames scheduled at 1000 give 5100.
    m_nextStart = std::max(start, m_nextStart) + frames;
}

void SpooledPlayerNode::setObserver(OfflineMixer::ScheduledAudioObserver observer)
{
    std::lock_guard lock(*m_mutex);
    m_observer = std::move(observer);
}

void SpooledPlayerNode::play()
{
    std::lock_guard lock(*m_mutex);
    if (m_playing)
        return;
    m_playing = true;
    // Mixer position that source frame 0 maps to; mixInto() leaves everything before it untouched.
    m_playStart = m_renderedFrames->load();
}

void SpooledPlayerNode::stop()
{
    std::lock_guard lock(*m_mutex);
    m_playing = false;
    m_scheduled.clear();
    // The next play() counts source frames from 0 again. Dropping the resampler and its output as
    // well keeps the tail of the old audio out of the new run.
    m_sourceCursor = 0;
    m_nextStart = 0;
    m_resampledFrames = 0;
    swr_free(&m_resampler);
}

bool SpooledPlayerNode::isPlaying() const
{
    std::lock_guard lock(*m_mutex);
    return m_playing;
}

void SpooledPlayerNode::prepareResampler(const PcmFormat &outputFormat)
{
    // Kept between calls because the resampler carries filter state from one chunk to the next;
    // rebuilding it for each block would break the continuity of the sound.
    if (m_resampler && outputFormat == m_outputFormat)
        return;
    swr_free(&m_resampler);
    m_outputFormat = outputFormat;
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    av_channel_layout_default(&inLayout, m_format.channelCount);
    av_channel_layout_default(&outLayout, outputFormat.channelCount);
    // Output is planar, one plane for each vector in m_resampled; input is packed, matching the
    // interleaved layout in the spool.
    int result = swr_alloc_set_opts2(&m_resampler, &outLayout, AV_SAMPLE_FMT_FLTP, int(outputFormat.sampleRate), &inLayout,
                                           AV_SAMPLE_FMT_FLT, int(m_format.sampleRate), 0, nullptr);
    // A mono microphone goes to every output channel at full level, not at the -3 dB of a centre
    // speaker.
    std::vector<double> monoToAll(size_t(outputFormat.channelCount), 1.0);
    // One gain for each output channel, hence the stride of 1. The matrix has to be set before
    // swr_init(), which fixes the mixing.
    if (result >= 0 && m_format.channelCount == 1)
        result = swr_set_matrix(m_resampler, monoToAll.data(), 1);
    if (result < 0 || swr_init(m_resampler) < 0) {
        swr_free(&m_resampler);
        throw TextError(QStringLiteral("can't resample %1 Hz to %2 Hz").arg(m_format.sampleRate).arg(outputFormat.sampleRate));
    }
    m_resampled.assign(size_t(outputFormat.channelCount), {});
    m_resampledFrames = 0;
}

void SpooledPlayerNode::resampleMore(uint32_t wantedFrames)
{
    const int channels = m_format.channelCount;
    while (m_resampledFrames < wantedFrames) {
        // Next run of source frames: a scheduled buffer's data, or silence up to where one starts.
        uint32_t frames = chunkFrames;
        m_interleaved.resize(size_t(chunkFrames) * size_t(channels));
        if (!m_scheduled.empty()) {
            Scheduled &next = m_scheduled.front();
            // A buffer whose time has passed starts at the cursor and plays in full instead of
            // losing its beginning: start 1000 with the cursor at 1200 gives 1200. Once part of it
            // is consumed, cursor minus consumed gives that same start again, so the buffer
            // continues without a gap.
            const int64_t start = std::max(next.start, m_sourceCursor - next.consumed);
            if (start + next.consumed > m_sourceCursor) {
                // With the cursor at 8000 and a start of 10000, this run is 2000 frames of
                // silence; a longer gap takes several rounds of at most 4096.
                frames = uint32_t(std::min<int64_t>(chunkFrames, start + next.consumed - m_sourceCursor));
                std::fill_n(m_interleaved.begin(), size_t(frames) * size_t(channels), 0.0f);
            } else {
                frames = std::min(chunkFrames, next.frameCount - next.consumed);
                m_spool->read(next.spoolOffset + int64_t(next.consumed) * channels * int64_t(sizeof(float)), m_interleaved.data(),
                              size_t(frames) * size_t(channels) * sizeof(float));
                next.consumed += frames;
                if (next.consumed == next.frameCount)
                    m_scheduled.pop_front();
            }
        } else {
            // Nothing is scheduled, yet the cursor still advances below, so time passes for the
            // node and a buffer added later can't start before that point.
            std::fill_n(m_interleaved.begin(), size_t(frames) * size_t(channels), 0.0f);
        }
        m_sourceCursor += frames;

        // An upper bound that includes samples held inside the resampler, so the output of this
        // chunk fits without being truncated.
        const int room = swr_get_out_samples(m_resampler, int(frames));
        for (auto &channel : m_resampled)
            channel.resize(m_resampledFrames + size_t(std::max(room, 0)));
        std::vector<uint8_t *> outputs;
        for (auto &channel : m_resampled)
            outputs.push_back(reinterpret_cast<uint8_t *>(channel.data() + m_resampledFrames));
        const auto *input = reinterpret_cast<const uint8_t *>(m_interleaved.data());
        const int produced = swr_convert(m_resampler, outputs.data(), room, &input, int(frames));
        if (produced < 0)
            throw TextError(QStringLiteral("resampling failed"));
        // Can grow by less than the chunk, even by 0 while the filter fills, which is why the loop
        // tests the frames produced and not those fed. Only this many frames in each vector are
        // valid; the rest is spare room.
        m_resampledFrames += size_t(produced);
    }
}

void SpooledPlayerNode::mixInto(PcmBuffer &mix, int64_t outputFrame, uint32_t frameCount)
{
    std::lock_guard lock(*m_mutex);
    if (!m_playing || outputFrame + frameCount <= m_playStart)
        return;
    // When play() fell inside this block, its first part stays untouched: a play start of 1000 in
    // a block of 1024 frames from 512 skips 488 and mixes 536.
    const uint32_t skip = uint32_t(std::max<int64_t>(0, m_playStart - outputFrame));
    const uint32_t frames = frameCount - skip;
    prepareResampler(mix.format());
    resampleMore(frames);
    for (int c = 0; c < mix.format().channelCount; ++c) {
        float *target = mix.floatChannelData(c) + skip;
        std::vector<float> &source = m_resampled[size_t(c)];
        for (uint32_t f = 0; f < frames; ++f)
            target[f] += source[f];
        // Frames resampled beyond this block move to the front and open the next one.
        source.erase(source.begin(), source.begin() + frames);
    }
    m_resampledFrames -= frames;
}
