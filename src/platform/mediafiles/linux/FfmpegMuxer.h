#pragma once

#include "platform/mediafiles/AssetWriter.h"
#include "platform/media/MediaTime.h"

#include <QString>
#include <QTemporaryFile>

#include <mutex>
#include <optional>

struct AVDictionary;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

// The MP4 file of one asset writer, shared by the writer and its inputs: status, error, session
// bounds and the packets' way into the file.
//
// A fragmented file gets every packet at once, flushed, so it plays up to its last fragment after a
// crash. A plain file can only present audio up to the session's end once that end is known, and the
// audio is often rendered ahead of it; so its audio packets wait in a spool file and are written
// after the video, trimmed at the end, before the index is moved to the front.
class FfmpegMuxer
{
public:
    // When the file's header is written: at once, or with the first packet, so that tracks can
    // still be added until then.
    enum class Header { now, withFirstPacket };

    FfmpegMuxer(QString path, bool fragmented);
    ~FfmpegMuxer();

    const QString &path() const { return m_path; }
    bool isFragmented() const { return m_fragmented; }
    AVFormatContext *context() const { return m_context; }

    AssetWriter::Status status() const;
    std::optional<QString> error() const;
    // The first failure wins; later ones are dropped.
    void fail(const QString &error);

    void setSession(const MediaTime &start);
    void setSessionEnd(const MediaTime &end);
    MediaTime sessionStart() const;

    // Allocates the container; the inputs then add their streams.
    bool allocate();
    // A new track; null when the container cannot take one (out of memory, or its header written).
    AVStream *addStream();
    // Opens the file; false, with the status failed, when it cannot be opened or the header written.
    bool open(Header header);
    // `packet` is in its stream's time base. False after a failure.
    bool write(AVPacket *packet, bool isAudio);
    // Writes the spooled audio and the index, closes the file.
    void finish();

private:
    bool writeHeaderLocked();
    bool writeLocked(AVPacket *packet);
    // False, with the status failed, when the spool cannot be read back whole.
    bool writeSpooledAudio();

    QString m_path;
    bool m_fragmented;
    mutable std::mutex m_mutex;
    AVFormatContext *m_context = nullptr;
    AVDictionary *m_headerOptions = nullptr;
    bool m_headerWritten = false;
    AssetWriter::Status m_status = AssetWriter::Status::unknown;
    std::optional<QString> m_error;
    MediaTime m_sessionStart;
    MediaTime m_sessionEnd;
    QTemporaryFile m_audioSpool;
};
