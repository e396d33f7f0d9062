/*
 * Takes encoded packets from the writer's inputs, which run on threads of their own, into one MP4
 * file through libavformat. The calls come in the order allocate(), addStream() for the tracks,
 * open(), write() for the packets, finish(). The status gates them: open() moves it from unknown
 * to writing, finish() to completed, and an error to failed, after which write() and finish() do
 * nothing. One mutex guards the status, the session bounds, the spool and the writing itself, so
 * packets of different tracks never mix inside the file.
 */
#include "platform/mediafiles/linux/FfmpegMuxer.h"

#include "platform/media/RecordingScratchFolder.h"
#include "platform/mediafiles/linux/FfmpegError.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <QDir>

namespace {

// Precedes the data of each packet in the audio spool, so that writeSpooledAudio() can rebuild the
// packet. The same process writes and reads it, so the raw memory layout will do.
struct SpooledPacketHeader
{
    int64_t pts;
    int64_t dts;
    int64_t duration;
    int32_t size;
    int32_t flags;
    int32_t streamIndex;
};

} // namespace

FfmpegMuxer::FfmpegMuxer(QString path, bool fragmented) : m_path(std::move(path)), m_fragmented(fragmented)
{
}

FfmpegMuxer::~FfmpegMuxer()
{
    av_dict_free(&m_headerOptions);
    if (m_context) {
        // finish() closes the file and leaves pb null; it is still open here only when finish()
        // never got that far.
        if (m_context->pb)
            avio_closep(&m_context->pb);
        avformat_free_context(m_context);
    }
}

AssetWriter::Status FfmpegMuxer::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::optional<QString> FfmpegMuxer::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

// Takes the mutex, which isn't recursive: code that already holds it sets the status and the error
// itself.
void FfmpegMuxer::fail(const QString &error)
{
    std::lock_guard lock(m_mutex);
    if (m_status == AssetWriter::Status::failed)
        return;
    m_status = AssetWriter::Status::failed;
    m_error = error;
}

void FfmpegMuxer::setSession(const MediaTime &start)
{
    std::lock_guard lock(m_mutex);
    m_sessionStart = start;
}

// Has to come before finish(), which trims the spooled audio by it.
void FfmpegMuxer::setSessionEnd(const MediaTime &end)
{
    std::lock_guard lock(m_mutex);
    m_sessionEnd = end;
}

MediaTime FfmpegMuxer::sessionStart() const
{
    std::lock_guard lock(m_mutex);
    return m_sessionStart;
}

bool FfmpegMuxer::allocate()
{
    const QByteArray path = QFile::encodeName(m_path);
    // The format is named, so the path's extension doesn't matter.
    const int result = avformat_alloc_output_context2(&m_context, nullptr, "mp4", path.constData());
    if (result < 0) {
        fail(ffmpegError("can't create MP4 muxer", result));
        return false;
    }
    return true;
}

AVStream *FfmpegMuxer::addStream()
{
    std::lock_guard lock(m_mutex);
    return m_context && !m_headerWritten ? avformat_new_stream(m_context, nullptr) : nullptr;
}

bool FfmpegMuxer::open(Header header)
{
    // Kept in a member, since with Header::withFirstPacket the options are used only after open()
    // has returned.
    AVDictionary *&options = m_headerOptions;
    if (m_fragmented) {
        // A fragment every quarter second, key frame or not: a crash loses at most that and the
        // frames still inside the encoder, so a recording killed after 10 s keeps about 9.5.
        // delay_moov writes the header with the first fragment, once the encoder's reordering
        // delay is known: it goes into an edit list, so the first frame is still presented at
        // zero instead of every frame being shifted by that delay.
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
        av_dict_set(&options, "frag_duration", "250000", 0);
        av_dict_set(&options, "flush_packets", "1", 0);
    } else {
        av_dict_set(&options, "movflags", "faststart", 0);
        m_audioSpool.setFileTemplate(QDir(recordingScratchFolder()).filePath(QStringLiteral("corvane-packets-XXXXXX.spool")));
        if (!m_audioSpool.open()) {
            fail(QStringLiteral("can't create packet spool: %1").arg(m_audioSpool.errorString()));
            return false;
        }
    }
    const QByteArray path = QFile::encodeName(m_path);
    const int result = avio_open(&m_context->pb, path.constData(), AVIO_FLAG_WRITE);
    if (result < 0) {
        fail(ffmpegError("can't open the MP4 file", result));
        return false;
    }
    // Locked only from here on, as the failures above go through fail(), which locks too.
    std::lock_guard lock(m_mutex);
    // A failure already recorded, by an input for instance, stays, and open() then returns false.
    if (m_status == AssetWriter::Status::unknown)
        m_status = AssetWriter::Status::writing;
    if (header == Header::now && m_status == AssetWriter::Status::writing)
        writeHeaderLocked();
    return m_status == AssetWriter::Status::writing;
}

bool FfmpegMuxer::writeHeaderLocked()
{
    if (m_headerWritten)
        return true;
    // Set before the attempt: a failed header isn't tried again, and addStream() gives out no more
    // tracks.
    m_headerWritten = true;
    const int result = avformat_write_header(m_context, &m_headerOptions);
    av_dict_free(&m_headerOptions);
    if (result < 0) {
        m_status = AssetWriter::Status::failed;
        m_error = ffmpegError("can't write MP4 header", result);
        return false;
    }
    return true;
}

bool FfmpegMuxer::write(AVPacket *packet, bool isAudio)
{
    std::lock_guard lock(m_mutex);
    // With a deferred header, the first packet of whichever track comes first writes it, audio
    // bound for the spool included.
    if (m_status != AssetWriter::Status::writing || !writeHeaderLocked())
        return false;
    if (isAudio && !m_fragmented) {
        const SpooledPacketHeader header{packet->pts, packet->dts, packet->duration, packet->size, packet->flags, packet->stream_index};
        // A record is the header followed by `size` bytes of data, with nothing between records.
        if (m_audioSpool.write(reinterpret_cast<const char *>(&header), sizeof header) != qint64(sizeof header)
            || m_audioSpool.write(reinterpret_cast<const char *>(packet->data), packet->size) != packet->size) {
            m_status = AssetWriter::Status::failed;
            m_error = QStringLiteral("can't spool audio: %1").arg(m_audioSpool.errorString());
            return false;
        }
        return true;
    }
    return writeLocked(packet);
}

bool FfmpegMuxer::writeLocked(AVPacket *packet)
{
    // Writes in the order of the calls, without interleaving the tracks, and leaves the packet to
    // the caller to release.
    const int result = av_write_frame(m_context, packet);
    if (result < 0) {
        m_status = AssetWriter::Status::failed;
        m_error = ffmpegError("can't write packet", result);
        return false;
    }
    return true;
}

// Replays the spool into the file, record by record, in the order the packets came. The caller
// holds the mutex and has written the header, without which the streams' time bases wouldn't be
// final.
bool FfmpegMuxer::writeSpooledAudio()
{
    if (m_fragmented)
        return true;
    // Seeking first writes out what the spool still buffers: a disk that refuses it shows here, and
    // a file without its audio must not pass for complete.
    if (!m_audioSpool.isOpen() || !m_audioSpool.seek(0)) {
        m_status = AssetWriter::Status::failed;
        m_error = QStringLiteral("can't read back spooled audio: %1").arg(m_audioSpool.errorString());
        return false;
    }
    const MediaTime sessionLength = m_sessionEnd - m_sessionStart;
    AVPacket *packet = av_packet_alloc();
    if (!packet) {
        m_status = AssetWriter::Status::failed;
        m_error = QStringLiteral("out of memory for spooled audio");
        return false;
    }
    SpooledPacketHeader header{};
    // Also ends when writeLocked() fails, as that changes the status.
    while (m_status == AssetWriter::Status::writing) {
        const qint64 headerRead = m_audioSpool.read(reinterpret_cast<char *>(&header), sizeof header);
        // Nothing left at a record's start is the regular end; a header cut short is a failure
        // below.
        if (headerRead == 0)
            break;
        // The order matters: size and stream index are checked before the one is allocated and the
        // other used to look up a stream.
        if (headerRead != qint64(sizeof header) || header.size < 0 || header.streamIndex < 0
            || unsigned(header.streamIndex) >= m_context->nb_streams || av_new_packet(packet, header.size) < 0
            || m_audioSpool.read(reinterpret_cast<char *>(packet->data), header.size) != header.size) {
            m_status = AssetWriter::Status::failed;
            m_error = QStringLiteral("can't read back spooled audio: %1").arg(m_audioSpool.errorString());
            break;
        }
        packet->pts = header.pts;
        packet->dts = header.dts;
        packet->duration = header.duration;
        packet->flags = header.flags;
        packet->stream_index = header.streamIndex;
        const AVRational timeBase = m_context->streams[header.streamIndex]->time_base;
        // Packet times count from the session's start, so they are compared with its length, not
        // its end. For 10 s at 48 kHz the limit is 480000: a packet at 479232 is written whole,
        // though its 1024 samples run 256 past the end, and the next, at 480256, is dropped.
        const bool pastEnd = sessionLength.isValid()
            && av_compare_ts(header.pts, timeBase, sessionLength.value(), AVRational{1, sessionLength.timescale()}) >= 0;
        // Reading goes on after a dropped packet, since a later record may belong to another track
        // that is still before the end.
        if (!pastEnd)
            writeLocked(packet);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    m_audioSpool.close();
    return m_status == AssetWriter::Status::writing;
}

void FfmpegMuxer::finish()
{
    std::lock_guard lock(m_mutex);
    // A file that got no packets has its header written here, as the trailer needs one.
    if (m_status != AssetWriter::Status::writing || !writeHeaderLocked())
        return;
    if (!writeSpooledAudio())
        return;
    const int result = av_write_trailer(m_context);
    // Closed before the result is looked at, so a failed trailer doesn't keep the file open.
    avio_closep(&m_context->pb);
    if (result < 0) {
        m_status = AssetWriter::Status::failed;
        m_error = ffmpegError("can't finish MP4 file", result);
        return;
    }
    m_status = AssetWriter::Status::completed;
}
