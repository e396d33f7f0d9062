/*
 * Opens a media file with libavformat, lists its video tracks, measures where a track ends and
 * hands out an output that decodes to BGRA. The expected order is makeBgraTrackOutput(), add(),
 * then startReading(), which works once. After that the caller pulls frames from the output
 * itself, and the output reports failure or the end back through two handlers that update the
 * status here. The format context is shared between the reader and its outputs.
 */
#include "platform/mediafiles/linux/FfmpegAssetReader.h"

#include "diagnostics/TextError.h"
#include "platform/mediafiles/linux/FfmpegBgraTrackOutput.h"
#include "platform/mediafiles/linux/FfmpegError.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>

#include <algorithm>

FfmpegAssetReader::FfmpegAssetReader(const QString &path) : m_path(path)
{
    AVFormatContext *context = nullptr;
    const QByteArray encoded = QFile::encodeName(path);
    const int result = avformat_open_input(&context, encoded.constData(), nullptr, nullptr);
    if (result < 0)
        throw TextError(ffmpegError("can't open media file", result));
    // Shared ownership lets an output keep the context open after the reader is gone; the last
    // owner closes it.
    m_format = std::shared_ptr<AVFormatContext>(context, [](AVFormatContext *c) { avformat_close_input(&c); });
}

FfmpegAssetReader::~FfmpegAssetReader()
{
    // The handlers capture `this`, and the caller may hold the output longer than the reader, so
    // they are cleared here.
    if (m_output)
        m_output->setHandlers({}, {});
}

std::vector<AssetReader::Track> FfmpegAssetReader::loadVideoTracks()
{
    const int result = avformat_find_stream_info(m_format.get(), nullptr);
    if (result < 0)
        throw TextError(ffmpegError("can't read the tracks", result));
    std::vector<Track> tracks;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream *stream = m_format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        // A stream's duration counts ticks of its time base, which fits a MediaTime only when the
        // numerator is 1: 30720 ticks of 1/15360 make 2 s.
        const MediaTime duration = stream->duration != AV_NOPTS_VALUE && stream->time_base.num == 1
            ? MediaTime(stream->duration, stream->time_base.den)
            : MediaTime::invalid();
        // The id is the stream's index in the context; presentationEnd() and makeBgraTrackOutput()
        // use it to find the stream again.
        tracks.push_back({int(i), stream->codecpar->width, stream->codecpar->height, duration});
    }
    return tracks;
}

MediaTime FfmpegAssetReader::presentationEnd(const Track &track)
{
    if (track.id < 0 || unsigned(track.id) >= m_format->nb_streams)
        return MediaTime::invalid();
    AVStream *stream = m_format->streams[track.id];
    const int entries = avformat_index_get_entries_count(stream);
    if (entries <= 0 || stream->time_base.num != 1)
        return MediaTime::invalid();
    // The frame shown last is among those decoded after the last key frame; only their packets
    // are read, not decoded.
    const int64_t lastDecoded = avformat_index_get_entry(stream, entries - 1)->timestamp;
    if (av_seek_frame(m_format.get(), track.id, lastDecoded, AVSEEK_FLAG_BACKWARD) < 0)
        return MediaTime::invalid();
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return MediaTime::invalid();
    std::optional<int64_t> end;
    while (av_read_frame(m_format.get(), packet) >= 0) {
        const int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Packets come in decoding order, so the last one read need not be shown last. With starts
        // 0, 3, 1 and durations of 1, the end goes 1, 4 and stays 4.
        if (packet->stream_index == track.id && start != AV_NOPTS_VALUE)
            end = std::max(end.value_or(start), start + std::max<int64_t>(0, packet->duration));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return end ? MediaTime(*end, stream->time_base.den) : MediaTime::invalid();
}

std::shared_ptr<AssetReaderTrackOutput> FfmpegAssetReader::makeBgraTrackOutput(const Track &track)
{
    if (track.id < 0 || unsigned(track.id) >= m_format->nb_streams)
        return nullptr;
    return std::make_shared<FfmpegBgraTrackOutput>(m_format, track.id);
}

bool FfmpegAssetReader::canAdd(const std::shared_ptr<AssetReaderTrackOutput> &output) const
{
    std::lock_guard lock(m_mutex);
    // A null output or one of another type fails the cast and is refused, as is a second output.
    return m_status == Status::unknown && !m_output && std::dynamic_pointer_cast<FfmpegBgraTrackOutput>(output);
}

void FfmpegAssetReader::add(std::shared_ptr<AssetReaderTrackOutput> output)
{
    if (canAdd(output))
        m_output = std::dynamic_pointer_cast<FfmpegBgraTrackOutput>(output);
}

bool FfmpegAssetReader::startReading()
{
    std::lock_guard lock(m_mutex);
    if (m_status != Status::unknown)
        return false;
    QString error = QStringLiteral("the reader has no output");
    // Without an output, open() is skipped and the text above stays as the error; otherwise open()
    // replaces it.
    if (!m_output || !m_output->open(error)) {
        m_status = Status::failed;
        m_error = error;
        return false;
    }
    // Both handlers lock m_mutex, which this method still holds, so they must not be called from
    // within setHandlers(). They run later, on the thread that calls copyNextSampleBuffer().
    m_output->setHandlers(
        [this](const QString &failure) {
            std::lock_guard failureLock(m_mutex);
            m_status = Status::failed;
            m_error = failure;
        },
        [this] {
            std::lock_guard endLock(m_mutex);
            // Only a reader still reading completes, so an end report can't cover up a failure.
            if (m_status == Status::reading)
                m_status = Status::completed;
        });
    m_status = Status::reading;
    return true;
}

AssetReader::Status FfmpegAssetReader::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::optional<QString> FfmpegAssetReader::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}
