#include "platform/mediafiles/linux/FfmpegBgraTrackOutput.h"

#include "platform/mediafiles/linux/BackgroundThreads.h"
#include "platform/mediafiles/linux/FfmpegError.h"
#include "platform/mediafiles/linux/FfmpegScaler.h"

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// BGRA frames decoded ahead of the caller, so that decoding and converting overlap with what the
// caller does between frames (mixing, handing frames to the encoder): as many as fit in this many
// bytes (one 8 MB frame at 1080p, besides the one being decoded), at least one. The encoder sets
// the pace; frames waiting here would only cost memory.
constexpr size_t decodedAheadBytes = 9u << 20;
constexpr size_t decodedAheadMinimum = 1;
// Converting a decoded 1080p picture to BGRA takes about 1 ms on one core (FFmpeg's unscaled path),
// against 2-7 ms to decode it: two slice threads keep the conversion from capping the reader.
constexpr int conversionThreads = 2;

// Frame threads of the decoder: each holds a picture and its references (about 7 MB at 1080p);
// a sixth of the cores, two to four, decode faster than the encoder takes the frames (a 1080p
// screen frame decodes in 2-5 ms on one core, and the encoder needs four cores to keep up with
// that). One alone does not: the encoder then waited 6 s of a 10 s stop for its pictures.
int decoderThreads()
{
    return std::clamp(BackgroundThreads::availableCores() / 6, 2, 4);
}

void keepPixels(void *, uint8_t *)
{
    // The pixel buffer owns the pixels; the frame only borrows them for one conversion.
}

int swsColorspace(AVColorSpace space)
{
    switch (space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL: return SWS_CS_BT2020;
    default: return SWS_CS_DEFAULT;
    }
}

} // namespace

// The BGRA buffers handed out come back here once the caller lets them go, so that a frame does
// not cost a fresh 8 MB allocation, zeroed and faulted in page by page. It keeps as many as the
// decoder runs ahead and the caller holds (a few); more are freed.
class FfmpegBgraTrackOutput::Recycler
{
public:
    explicit Recycler(size_t keep) : m_state(std::make_shared<State>()) { m_state->keep = keep; }

    std::shared_ptr<PixelBuffer> acquire(int width, int height)
    {
        std::unique_ptr<PixelBuffer> buffer;
        {
            std::lock_guard lock(m_state->mutex);
            auto &free = m_state->free;
            const auto fits = std::find_if(free.begin(), free.end(), [&](const auto &candidate) {
                return candidate->width() == width && candidate->height() == height;
            });
            if (fits != free.end()) {
                buffer = std::move(*fits);
                free.erase(fits);
            }
        }
        if (!buffer)
            buffer = std::make_unique<PixelBuffer>(width, height);
        return std::shared_ptr<PixelBuffer>(buffer.release(), [weakState = std::weak_ptr<State>(m_state)](PixelBuffer *released) {
            std::unique_ptr<PixelBuffer> owned(released);
            if (const auto state = weakState.lock()) {
                std::lock_guard lock(state->mutex);
                if (state->free.size() < state->keep)
                    state->free.push_back(std::move(owned));
            }
        });
    }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<std::unique_ptr<PixelBuffer>> free;
        size_t keep = 0;
    };
    std::shared_ptr<State> m_state;
};

FfmpegBgraTrackOutput::FfmpegBgraTrackOutput(std::shared_ptr<AVFormatContext> format, int streamIndex)
    : m_format(std::move(format)), m_streamIndex(streamIndex)
{
}

FfmpegBgraTrackOutput::~FfmpegBgraTrackOutput()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopDecoding = true;
    }
    m_changed.notify_all();
    if (m_decoder.joinable())
        m_decoder.join();
    avcodec_free_context(&m_codec);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    sws_freeContext(m_scaler);
}

bool FfmpegBgraTrackOutput::open(QString &error)
{
    const AVStream *stream = m_format->streams[m_streamIndex];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        error = QStringLiteral("no decoder for the video track");
        return false;
    }
    m_codec = avcodec_alloc_context3(decoder);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_codec || !m_packet || !m_frame) {
        error = QStringLiteral("out of memory for the video decoder");
        return false;
    }
    int result = avcodec_parameters_to_context(m_codec, stream->codecpar);
    if (result < 0) {
        error = ffmpegError("can't set up the video decoder", result);
        return false;
    }
    m_codec->pkt_timebase = stream->time_base;
    m_codec->thread_count = decoderThreads();
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        m_format->streams[i]->discard = int(i) == m_streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const int frameBytes = std::max(1, stream->codecpar->width * stream->codecpar->height * 4);
    m_decodedAhead = std::max(decodedAheadMinimum, decodedAheadBytes / size_t(frameBytes));
    m_recycler = std::make_unique<Recycler>(m_decodedAhead + 2);

    // The decoder opens on its own thread, which then decodes ahead from the start: the codec's
    // frame threads are started by that thread and share its lower priority.
    std::promise<QString> opening;
    std::future<QString> opened = opening.get_future();
    m_decoder = std::thread([this, decoder, opening = std::move(opening)]() mutable {
        BackgroundThreads::enterBackground("corvane-decode");
        const int openResult = avcodec_open2(m_codec, decoder, nullptr);
        opening.set_value(openResult < 0 ? ffmpegError("can't open the video decoder", openResult) : QString());
        if (openResult >= 0)
            decodeAhead();
    });
    error = opened.get();
    if (!error.isEmpty()) {
        m_decoder.join();
        return false;
    }
    m_opened = true;
    return true;
}

void FfmpegBgraTrackOutput::setHandlers(FailureHandler onFailure, EndHandler onEnd)
{
    m_onFailure = std::move(onFailure);
    m_onEnd = std::move(onEnd);
}

std::optional<SampleBuffer> FfmpegBgraTrackOutput::copyNextSampleBuffer()
{
    if (!m_opened || m_ended)
        return std::nullopt;
    Decoded next;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_decoded.empty(); });
        next = std::move(m_decoded.front());
        m_decoded.pop_front();
    }
    m_changed.notify_all();
    if (next.frame)
        return next.frame;
    if (next.error) {
        fail(*next.error);
        return std::nullopt;
    }
    m_ended = true;
    if (m_onEnd)
        m_onEnd();
    return std::nullopt;
}

void FfmpegBgraTrackOutput::decodeAhead()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopDecoding || m_decoded.size() < m_decodedAhead; });
            if (m_stopDecoding)
                return;
        }
        Decoded next = decodeNext();
        const bool last = !next.frame;
        {
            std::lock_guard lock(m_mutex);
            m_decoded.push_back(std::move(next));
        }
        m_changed.notify_all();
        if (last)
            return;
    }
}

FfmpegBgraTrackOutput::Decoded FfmpegBgraTrackOutput::decodeNext()
{
    for (;;) {
        int result = avcodec_receive_frame(m_codec, m_frame);
        if (result >= 0) {
            QString error;
            auto buffer = convert(m_frame, error);
            av_frame_unref(m_frame);
            if (buffer)
                return {std::move(buffer), std::nullopt};
            return {std::nullopt, error};
        }
        if (result == AVERROR_EOF)
            return {};
        if (result != AVERROR(EAGAIN))
            return {std::nullopt, ffmpegError("decoding failed", result)};
        if (m_draining)
            continue;
        result = av_read_frame(m_format.get(), m_packet);
        if (result >= 0 && !(m_packet->flags & AV_PKT_FLAG_CORRUPT)) {
            if (m_packet->stream_index == m_streamIndex) {
                m_lastPacketPosition = std::max(m_lastPacketPosition, m_packet->pos);
                result = avcodec_send_packet(m_codec, m_packet);
            }
            av_packet_unref(m_packet);
            if (result < 0)
                return {std::nullopt, ffmpegError("decoding failed", result)};
            continue;
        }
        av_packet_unref(m_packet);
        if (const std::optional<QString> damage = damageBeforeTheEnd(result))
            return {std::nullopt, *damage};
        m_draining = true;
        avcodec_send_packet(m_codec, nullptr);
    }
}

std::optional<QString> FfmpegBgraTrackOutput::damageBeforeTheEnd(int readResult) const
{
    AVIOContext *file = m_format->pb;
    if (file->error < 0 && file->error != AVERROR_EOF)
        return ffmpegError("reading the file failed", file->error);
    // A fragmented file cut short by a crash ends in a torn fragment, its last sample read only in
    // part: what came before is the recording.
    if (readResult != AVERROR_EOF) {
        if (avio_feof(file))
            return std::nullopt;
        return readResult < 0 ? ffmpegError("reading the file failed", readResult)
                              : QStringLiteral("the file is damaged at byte %1").arg(avio_tell(file));
    }
    // The demuxer also ends, without an error, where it finds a fragment it cannot read. A file
    // whose writer finished it lists its fragments at its end: reading must have reached the last
    // one that holds this track.
    const std::optional<int64_t> lastFragment = lastFragmentOffset();
    if (lastFragment && m_lastPacketPosition < *lastFragment)
        return QStringLiteral("the file is damaged after byte %1").arg(std::max<int64_t>(0, m_lastPacketPosition));
    return std::nullopt;
}

std::optional<int64_t> FfmpegBgraTrackOutput::lastFragmentOffset() const
{
    // The fragment index (mfra) ends with an mfro box that gives its size; in it, a tfra box per
    // track lists the offsets of the fragments that hold the track's samples.
    AVIOContext *file = m_format->pb;
    const int64_t size = avio_size(file);
    constexpr int mfroSize = 16;
    if (size < mfroSize || avio_seek(file, size - mfroSize, SEEK_SET) < 0)
        return std::nullopt;
    if (avio_rb32(file) != uint32_t(mfroSize) || avio_rl32(file) != MKTAG('m', 'f', 'r', 'o'))
        return std::nullopt;
    avio_skip(file, 4);
    const int64_t mfraSize = avio_rb32(file);
    if (mfraSize < 8 + mfroSize || mfraSize > size || avio_seek(file, size - mfraSize, SEEK_SET) < 0)
        return std::nullopt;
    if (avio_rb32(file) != uint32_t(mfraSize) || avio_rl32(file) != MKTAG('m', 'f', 'r', 'a'))
        return std::nullopt;
    const int trackId = m_format->streams[m_streamIndex]->id;
    std::optional<int64_t> last;
    int64_t boxStart = size - mfraSize + 8;
    while (boxStart + 8 <= size - mfroSize && !avio_feof(file)) {
        avio_seek(file, boxStart, SEEK_SET);
        const int64_t boxSize = avio_rb32(file);
        const uint32_t type = avio_rl32(file);
        if (boxSize < 8)
            break;
        if (type == MKTAG('t', 'f', 'r', 'a')) {
            const int version = avio_r8(file);
            avio_skip(file, 3);
            const auto track = int(avio_rb32(file));
            const uint32_t fieldSizes = avio_rb32(file);
            const uint32_t entries = avio_rb32(file);
            const int numberBytes = int((fieldSizes >> 4 & 3) + (fieldSizes >> 2 & 3) + (fieldSizes & 3)) + 3;
            for (uint32_t i = 0; track == trackId && i < entries && !avio_feof(file); ++i) {
                avio_skip(file, version == 1 ? 8 : 4); // the fragment's time
                last = version == 1 ? int64_t(avio_rb64(file)) : int64_t(avio_rb32(file));
                avio_skip(file, numberBytes);
            }
        }
        boxStart += boxSize;
    }
    return last;
}

void FfmpegBgraTrackOutput::fail(const QString &error)
{
    m_ended = true;
    if (m_onFailure)
        m_onFailure(error);
}

std::optional<SampleBuffer> FfmpegBgraTrackOutput::convert(AVFrame *frame, QString &error)
{
    if (!m_scaler || frame->width != m_scalerWidth || frame->height != m_scalerHeight || frame->format != m_scalerFormat) {
        sws_freeContext(m_scaler);
        m_scaler = makeFfmpegScaler(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
                                    AV_PIX_FMT_BGRA, conversionThreads);
        m_scalerWidth = frame->width;
        m_scalerHeight = frame->height;
        m_scalerFormat = frame->format;
    }
    if (!m_scaler) {
        error = QStringLiteral("can't convert %1x%2 decoded frames to BGRA").arg(frame->width).arg(frame->height);
        return std::nullopt;
    }
    sws_setColorspaceDetails(m_scaler, sws_getCoefficients(swsColorspace(frame->colorspace)), frame->color_range == AVCOL_RANGE_JPEG,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    const std::shared_ptr<PixelBuffer> pixels = m_recycler->acquire(frame->width, frame->height);
    AVFrame *target = av_frame_alloc();
    if (target) {
        target->format = AV_PIX_FMT_BGRA;
        target->width = frame->width;
        target->height = frame->height;
        target->data[0] = pixels->data();
        target->linesize[0] = pixels->bytesPerRow();
        target->buf[0] = av_buffer_create(target->data[0], size_t(pixels->bytesPerRow()) * size_t(pixels->height()), keepPixels, nullptr, 0);
    }
    const int converted = target && target->buf[0] ? sws_scale_frame(m_scaler, target, frame) : AVERROR(ENOMEM);
    av_frame_free(&target);
    if (converted < 0) {
        error = ffmpegError("converting a decoded frame to BGRA failed", converted);
        return std::nullopt;
    }

    const AVRational timeBase = m_format->streams[m_streamIndex]->time_base;
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    const int32_t timescale = timeBase.num == 1 ? timeBase.den : 90'000;
    const auto toMediaTime = [&](int64_t ticks) { return MediaTime(av_rescale_q(ticks, timeBase, AVRational{1, timescale}), timescale); };
    const SampleTiming timing{frame->pkt_duration > 0 ? toMediaTime(frame->pkt_duration) : MediaTime::invalid(),
                              pts != AV_NOPTS_VALUE ? toMediaTime(pts) : MediaTime::invalid(),
                              frame->pkt_dts != AV_NOPTS_VALUE ? toMediaTime(frame->pkt_dts) : MediaTime::invalid()};
    return SampleBuffer::video(pixels, timing);
}
