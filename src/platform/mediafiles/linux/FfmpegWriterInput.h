#pragma once

#include "platform/mediafiles/AssetWriterInput.h"
#include "platform/media/MediaDataRequest.h"
#include "platform/media/PixelBuffer.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FfmpegMuxer;
struct AVAudioFifo;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

// One encoded track: H.264 through libx264 or AAC. Appended buffers go to a queue that the input's
// own encoding thread drains, so the caller never waits on the encoder; a full queue means not
// ready. Frames are converted from BGRA straight into the encoder's picture (one conversion): in
// real time as they are appended, on the caller's thread; offline (a file that is not being
// recorded, such as the stop's) on a conversion thread of the input's own, so that the caller's
// decoding, the conversion and the encoding overlap, at a lower priority than the desktop's.
class FfmpegWriterInput final : public AssetWriterInput
{
public:
    explicit FfmpegWriterInput(Settings settings);
    ~FfmpegWriterInput() override;

    FormatDescription::MediaType mediaType() const override;
    const Settings &outputSettings() const override { return m_settings; }
    bool expectsMediaDataInRealTime() const override { return m_realTime; }
    void setExpectsMediaDataInRealTime(bool realTime) override { m_realTime = realTime; }
    bool isReadyForMoreMediaData() const override;
    bool append(const SampleBuffer &buffer) override;
    void markAsFinished() override;
    void requestMediaDataWhenReady(CallbackQueue queue, std::function<void()> block) override;

    // Called by the writer.
    bool isAttached() const { return m_muxer != nullptr; }
    void attach(std::shared_ptr<FfmpegMuxer> muxer);
    bool openEncoder();
    // Returns once everything appended is encoded and the encoder flushed.
    void finishEncoding();
    // The most entries the queue held, and how many it can hold.
    size_t peakQueueDepth() const;
    size_t queueCapacity() const;

private:
    bool openVideoEncoder(const VideoSettings &settings);
    bool openAudioEncoder(const AudioSettings &settings);
    // The encoder's track in the file; false, with the writer failed, when it cannot be added.
    bool addStream(const QString &kind);
    // Opens the encoder on the calling thread.
    bool openCodec();
    void run();
    void convertFrames();
    // The frame's time in the encoder's time base; false for a frame that must be dropped.
    bool videoPts(const SampleBuffer &buffer, int64_t &pts);
    // False, with the writer failed, when the conversion fails.
    bool convertPicture(const SampleBuffer &buffer, AVFrame *picture);
    // The stream's colour tags on a converted picture (FFmpeg's conversion copies the source's).
    void tagPicture(AVFrame *picture) const;
    // Converts a frame into `picture` (null: a new one) and queues it.
    bool queuePicture(const SampleBuffer &buffer, AVFrame *picture);
    AVFrame *newPicture() const;
    // Back to the pool of pictures (null: nothing).
    void releasePicture(AVFrame *picture);
    void encodeAudio(const SampleBuffer &buffer);
    void sendAudioFrames(bool flush);
    bool sendFrame(AVFrame *frame);
    bool readyLocked() const;

    Settings m_settings;
    bool m_realTime = false;
    std::shared_ptr<FfmpegMuxer> m_muxer;

    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_scaler = nullptr;
    int m_scalerSourceWidth = 0;
    int m_scalerSourceHeight = 0;
    // Frames of twice the encoded size, halved before the conversion.
    std::unique_ptr<PixelBuffer> m_halved;
    SwrContext *m_resampler = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    PcmFormat m_resamplerInput;
    int64_t m_nextAudioPts = -1;
    int64_t m_lastVideoPts = INT64_MIN;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // A buffer for the encoding thread, or a real-time frame already converted.
    struct Pending
    {
        SampleBuffer sample;
        AVFrame *picture = nullptr;
    };
    std::deque<Pending> m_queue;
    // Offline video: the caller's frames waiting for the conversion thread.
    std::deque<SampleBuffer> m_toConvert;
    // Counts the frame being converted.
    size_t m_frameQueueDepth = 2;
    bool m_converting = false;
    bool m_convertsOnOwnThread = false;
    bool m_convertingEnded = false;
    bool m_cancelled = false;
    std::thread m_converter;
    std::vector<AVFrame *> m_freePictures;
    size_t m_pictureQueueDepth = 2;
    bool m_convertsOnAppend = false;
    size_t m_peakQueueDepth = 0;
    bool m_finished = false;
    bool m_drained = false;
    std::thread m_thread;

    MediaDataRequest m_request{[this] { return isReadyForMoreMediaData(); }};
};
