#pragma once

#include "platform/mediafiles/AssetReaderTrackOutput.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Decodes one video stream of an open file to BGRA sample buffers, in presentation order, on a
// thread of its own (at a lower priority, with the decoder's frame threads) a few frames ahead of
// the caller. The file's fragments are read as the decoder needs them.
class FfmpegBgraTrackOutput final : public AssetReaderTrackOutput
{
public:
    using FailureHandler = std::function<void(const QString &error)>;
    using EndHandler = std::function<void()>;

    FfmpegBgraTrackOutput(std::shared_ptr<AVFormatContext> format, int streamIndex);
    ~FfmpegBgraTrackOutput() override;

    // False with `error` set when the decoder cannot open; otherwise decoding begins.
    bool open(QString &error);
    void setHandlers(FailureHandler onFailure, EndHandler onEnd);

    std::optional<SampleBuffer> copyNextSampleBuffer() override;

private:
    class Recycler;

    // A decoded frame; or the end, with an error when the decoding failed.
    struct Decoded
    {
        std::optional<SampleBuffer> frame;
        std::optional<QString> error;
    };

    void decodeAhead();
    Decoded decodeNext();
    // Why reading stopped before the file's end, given what the last read returned; none at its
    // end.
    std::optional<QString> damageBeforeTheEnd(int readResult) const;
    // Where the last fragment with samples of the track begins, by the index at the file's end;
    // none in a file without one (not fragmented, or never finished).
    std::optional<int64_t> lastFragmentOffset() const;
    // Ends the output with `error`.
    void fail(const QString &error);
    // Null with `error` set when the frame cannot be converted.
    std::optional<SampleBuffer> convert(AVFrame *frame, QString &error);

    std::shared_ptr<AVFormatContext> m_format;
    int m_streamIndex;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    SwsContext *m_scaler = nullptr;
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    int m_scalerFormat = -1;
    bool m_opened = false;
    bool m_draining = false;
    int64_t m_lastPacketPosition = -1;
    bool m_ended = false;
    FailureHandler m_onFailure;
    EndHandler m_onEnd;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Decoded> m_decoded;
    size_t m_decodedAhead = 2;
    std::unique_ptr<Recycler> m_recycler;
    bool m_stopDecoding = false;
    std::thread m_decoder;
};
