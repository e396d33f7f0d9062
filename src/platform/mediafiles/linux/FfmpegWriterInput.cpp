#include "platform/mediafiles/linux/FfmpegWriterInput.h"

#include "platform/mediafiles/linux/BackgroundThreads.h"
#include "platform/mediafiles/linux/BgraToYuv420.h"
#include "platform/mediafiles/linux/FfmpegError.h"
#include "platform/mediafiles/linux/FfmpegMuxer.h"
#include "platform/mediafiles/linux/FfmpegScaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <future>
#include <optional>
#include <thread>

namespace {

// Frames of another size than the encoded one (a window of an odd size, or resized) are scaled by
// FFmpeg, about 9 ms a 1080p frame on one core, more than the encoder needs for it when the stop
// re-encodes: slice threads share that conversion. A real-time input converts one frame every
// 33 ms on one thread: every thread more is woken for every frame, and on a busy machine those
// wake-ups cost more than they save.
SwsContext *makeScaler(int sourceWidth, int sourceHeight, int width, int height, int threads)
{
    SwsContext *scaler = makeFfmpegScaler(sourceWidth, sourceHeight, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, threads);
    if (!scaler)
        return nullptr;
    // Convert with the BT.709 matrix the stream is tagged with, into limited range.
    sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                             1 << 16, 1 << 16);
    return scaler;
}

void keepPixels(void *, uint8_t *)
{
    // The sample buffer owns the pixels; the frame only borrows them for one conversion.
}

constexpr AVRational videoTimeBase{1, 90'000};
// Frames waiting for the encoder. A real-time input converts each frame into the encoder's own
// 4:2:0 picture as it comes (3 MB at 1080p against 8 MB of BGRA, and the capture's frame goes back
// to its pool at once), and queues up to this many bytes of pictures: a quarter second at 1080p30,
// so that a hiccup of the encoder costs no frames, while what waits here is what a crash loses and
// an hour's recording stays under 300 MB with the queue full.
constexpr size_t realTimeQueueBytes = 24u << 20;
constexpr size_t realTimeQueueMinimumDepth = 2;
// An offline input (the stop's) is a pipeline: the caller's BGRA frames wait for a conversion
// thread of the input's own, which hands 4:2:0 pictures to the encoding thread. The queues are
// counted in frames with a cap in bytes, so memory stays flat whatever the recording's length.
// The encoder sets the pace, and the slack sits in front of it, where a frame costs least: two
// 3 MB pictures at 1080p keep it fed through a pause of the stages before it (on a busy machine
// they wait for the CPU at their lower priority), which each run faster than it and catch up.
// The BGRA frames are counted with the one being converted: at 1080p the input takes the next 8 MB
// frame once the last is converted (1.5 ms, against the encoder's 4 ms a frame), while the reader
// holds the one after it decoded.
constexpr size_t offlineFrameQueueBytes = 9u << 20;
constexpr size_t offlineFrameQueueMinimumDepth = 1;
constexpr size_t offlinePictureQueueBytes = 7u << 20;
constexpr size_t offlinePictureQueueMinimumDepth = 2;
// Audio buffers waiting for the encoder.
constexpr size_t audioQueueDepth = 8;

// libx264 for screen content, chosen by measuring 60 s of 1080p30 screen-like frames (bench_encoder):
// ultrafast 39 CPU s / 29 MB, superfast 51 CPU s / 22 MB, veryfast 60 CPU s / 17 MB, faster 93 CPU s.
// "veryfast" keeps a real-time encode at about one core while its files are a quarter smaller than
// superfast's and 43% smaller than ultrafast's; "faster" costs half as much again. CRF 23 spends little
// on still screens, and the VBV cap (the settings' average bit rate, 2 s buffer) bounds bursts such as
// scrolling.
//
// A real-time input encodes on three frame threads. x264's automatic count (one and a half a core)
// held about 0.4 s of a recording on 15 cores, all lost when the process dies; cutting each frame
// into slices across that many threads instead kept the delay short but spent most of the CPU on
// waking threads (measured: 20 s of 1080p30 took 18.5 CPU s sliced across 22 threads with 8-thread
// conversion, 11.6 s on four frame threads, and three keep up with 1080p30 holding a frame less
// each). Each frame thread holds one frame more, and the
// lookahead holds five instead of the preset's ten: with the file's quarter-second fragments a
// killed recording loses about half a second.
constexpr int realTimeEncoderThreads = 3;
constexpr const char *realTimeLookahead = "5";
constexpr int realTimeConversionThreads = 1;
constexpr const char *x264Preset = "veryfast";
// An offline encode (the stop's) runs as many frame threads as the cores the reader and the
// conversion leave, as far as memory allows. x264 holds a reconstructed frame with its half-pixel
// planes and an input frame with its lowres copies per frame thread, about six 4:2:0 pictures
// (19 MB at 1080p); its automatic count, one and a half a core, took the stop to 900 MB on 15
// cores. Each frame of its lookahead (rc-lookahead frames and the sync-lookahead buffer behind
// them) holds about two pictures. The stop looks ahead three frames, the preset's B-frames (x264
// holds that many back anyway).
// The lookahead sets the pace: one thread decides the frame types a mini-GOP (up to four frames)
// at a time, its slice threads, a third of the cores, costing the frames. With a buffer of one
// frame behind it, the thread feeding the encoder waited for each decision and the lookahead then
// for the frames of the next one: the two took turns (measured at 1080p on 15 cores: the feeding
// thread waited 67 % of the time for decided frames, the lookahead 14 % for new ones, the frame
// threads 45 % for work). A buffer of three lets the next decision start while the last one's
// frames are fed: the stop of 60 s took 7-18 % less time in four of five runs beside the
// one-frame buffer's, its frame threads then busy 84-91 % of the time. The feeding thread now
// waits on the frame threads alone (its pictures are ready when it asks), so frame threads paid up
// to five at 1080p, where the BGRA frame that no longer waits beside the conversion leaves room for
// one (a stop of 60 s about 20 % faster than with four, its peak 325 MB against 319). A sixth
// bought nothing (a 60 s stop at 0.64 of ffmpeg's time against 0.63 with five, twelve runs in turn)
// for 21 MB more: the feeding thread, its pictures ready, then waits inside libx264 as long.
constexpr int offlineLookaheadFrames = 3;
constexpr int offlineSyncLookaheadFrames = 3;
constexpr size_t offlineEncoderBytes = 132u << 20;
int offlineEncoderThreads(size_t pictureBytes)
{
    const size_t lookaheadBytes = size_t(offlineLookaheadFrames + offlineSyncLookaheadFrames) * 2 * pictureBytes;
    const size_t frameThreadBytes = 6 * pictureBytes;
    const size_t byMemory = (offlineEncoderBytes - std::min(offlineEncoderBytes, lookaheadBytes)) / frameThreadBytes;
    return std::clamp(BackgroundThreads::availableCores() - 3, 1, int(std::clamp<size_t>(byMemory, 1, 16)));
}
QByteArray offlineX264Parameters()
{
    const int lookaheadThreads = std::clamp(BackgroundThreads::availableCores() / 3, 1, 8);
    return QByteArrayLiteral("sync-lookahead=") + QByteArray::number(offlineSyncLookaheadFrames)
        + QByteArrayLiteral(":lookahead-threads=") + QByteArray::number(lookaheadThreads);
}
// Slice threads of the offline scaling from BGRA of another size.
int offlineConversionThreads()
{
    return std::clamp(BackgroundThreads::availableCores() / 4, 1, 4);
}
constexpr const char *x264Crf = "23";

AVColorPrimaries primariesFor(const QString &name) { return name == VideoColor::itur709 ? AVCOL_PRI_BT709 : AVCOL_PRI_UNSPECIFIED; }
AVColorTransferCharacteristic transferFor(const QString &name) { return name == VideoColor::itur709 ? AVCOL_TRC_BT709 : AVCOL_TRC_UNSPECIFIED; }
AVColorSpace matrixFor(const QString &name) { return name == VideoColor::itur709 ? AVCOL_SPC_BT709 : AVCOL_SPC_UNSPECIFIED; }

AVSampleFormat sampleFormatOf(const PcmFormat &format)
{
    if (format.sampleType == PcmFormat::SampleType::float32)
        return format.interleaved ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
    return format.interleaved ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S16P;
}

} // namespace

FfmpegWriterInput::FfmpegWriterInput(Settings settings) : m_settings(std::move(settings))
{
}

FfmpegWriterInput::~FfmpegWriterInput()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_cancelled = true;
        for (Pending &pending : m_queue)
            av_frame_free(&pending.picture);
        m_queue.clear();
        m_toConvert.clear();
    }
    m_changed.notify_all();
    if (m_converter.joinable())
        m_converter.join();
    if (m_thread.joinable())
        m_thread.join();
    for (AVFrame *&picture : m_freePictures)
        av_frame_free(&picture);
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    sws_freeContext(m_scaler);
    swr_free(&m_resampler);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
}

FormatDescription::MediaType FfmpegWriterInput::mediaType() const
{
    return std::holds_alternative<VideoSettings>(m_settings) ? FormatDescription::MediaType::video : FormatDescription::MediaType::audio;
}

void FfmpegWriterInput::attach(std::shared_ptr<FfmpegMuxer> muxer)
{
    m_muxer = std::move(muxer);
}

bool FfmpegWriterInput::readyLocked() const
{
    if (m_finished || !m_thread.joinable() || m_muxer->status() != AssetWriter::Status::writing)
        return false;
    if (m_convertsOnOwnThread)
        return m_toConvert.size() + (m_converting ? 1 : 0) < m_frameQueueDepth;
    return m_queue.size() < (m_convertsOnAppend ? m_pictureQueueDepth : audioQueueDepth);
}

bool FfmpegWriterInput::isReadyForMoreMediaData() const
{
    std::lock_guard lock(m_mutex);
    return readyLocked();
}

bool FfmpegWriterInput::append(const SampleBuffer &buffer)
{
    const bool rightKind = mediaType() == FormatDescription::MediaType::video ? bool(buffer.imageBuffer()) : bool(buffer.audioData());
    if (!buffer.isValid() || !rightKind)
        return false;
    AVFrame *picture = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_finished || !m_thread.joinable() || m_muxer->status() != AssetWriter::Status::writing)
            return false;
        if (m_convertsOnOwnThread) {
            m_toConvert.push_back(buffer);
            m_peakQueueDepth = std::max(m_peakQueueDepth, m_toConvert.size());
        } else if (!m_convertsOnAppend) {
            m_queue.push_back({buffer, nullptr});
            m_peakQueueDepth = std::max(m_peakQueueDepth, m_queue.size());
        } else {
            if (m_queue.size() >= m_pictureQueueDepth)
                return false;
            if (!m_freePictures.empty()) {
                picture = m_freePictures.back();
                m_freePictures.pop_back();
            }
        }
    }
    if (m_convertsOnAppend && !queuePicture(buffer, picture))
        return false;
    m_changed.notify_all();
    return true;
}

bool FfmpegWriterInput::queuePicture(const SampleBuffer &buffer, AVFrame *picture)
{
    // Converted on the caller's thread (real time) or the conversion thread (offline): one thread.
    int64_t pts = 0;
    if (!videoPts(buffer, pts)) {
        releasePicture(picture);
        return true; // a frame that doesn't advance is dropped, as the encoder would drop it
    }
    if (!picture)
        picture = newPicture();
    if (!picture) {
        m_muxer->fail(QStringLiteral("out of memory for video frames"));
        return false;
    }
    if (!convertPicture(buffer, picture)) {
        releasePicture(picture);
        return false;
    }
    picture->pts = pts;
    std::lock_guard lock(m_mutex);
    // A real-time frame converted while the input was marked finished comes too late; the
    // conversion thread's frames were all appended before.
    if (m_convertsOnOwnThread ? m_cancelled : m_finished) {
        av_frame_free(&picture);
        return false;
    }
    m_queue.push_back({SampleBuffer(), picture});
    m_peakQueueDepth = std::max(m_peakQueueDepth, m_queue.size());
    return true;
}

size_t FfmpegWriterInput::peakQueueDepth() const
{
    std::lock_guard lock(m_mutex);
    return m_peakQueueDepth;
}

size_t FfmpegWriterInput::queueCapacity() const
{
    std::lock_guard lock(m_mutex);
    if (m_convertsOnOwnThread)
        return m_frameQueueDepth;
    return m_convertsOnAppend ? m_pictureQueueDepth : audioQueueDepth;
}

AVFrame *FfmpegWriterInput::newPicture() const
{
    AVFrame *picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    picture->format = m_codec->pix_fmt;
    picture->width = m_codec->width;
    picture->height = m_codec->height;
    if (av_frame_get_buffer(picture, 0) < 0)
        av_frame_free(&picture);
    return picture;
}

void FfmpegWriterInput::releasePicture(AVFrame *picture)
{
    if (!picture)
        return;
    std::lock_guard lock(m_mutex);
    m_freePictures.push_back(picture);
}

void FfmpegWriterInput::markAsFinished()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_request.cancel();
    m_changed.notify_all();
}

void FfmpegWriterInput::requestMediaDataWhenReady(CallbackQueue queue, std::function<void()> block)
{
    m_request.start(std::move(queue), std::move(block));
}

bool FfmpegWriterInput::openEncoder()
{
    // A file written in real time is a recording; any other is the stop's, whose encoders run
    // at a lower priority: they open on the encoding thread, so the codec's own threads started
    // there share it.
    if (m_muxer->isFragmented()) {
        if (!openCodec())
            return false;
        std::lock_guard lock(m_mutex);
        m_thread = std::thread([this] { run(); });
        return true;
    }
    std::promise<bool> opening;
    std::future<bool> opened = opening.get_future();
    {
        std::lock_guard lock(m_mutex);
        const bool video = mediaType() == FormatDescription::MediaType::video;
        m_thread = std::thread([this, video, opening = std::move(opening)]() mutable {
            BackgroundThreads::enterBackground(video ? "corvane-encode" : "corvane-aac");
            const bool codecOpened = openCodec();
            opening.set_value(codecOpened);
            if (codecOpened)
                run();
        });
    }
    if (!opened.get()) {
        m_thread.join();
        std::lock_guard lock(m_mutex);
        m_thread = std::thread();
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (m_convertsOnOwnThread)
        m_converter = std::thread([this] {
            BackgroundThreads::enterBackground("corvane-convert");
            convertFrames();
        });
    return true;
}

bool FfmpegWriterInput::openCodec()
{
    const bool opened = std::visit(
        [this](const auto &settings) {
            if constexpr (std::is_same_v<std::decay_t<decltype(settings)>, VideoSettings>)
                return openVideoEncoder(settings);
            else
                return openAudioEncoder(settings);
        },
        m_settings);
    if (!opened)
        return false;
    m_packet = av_packet_alloc();
    if (!m_packet) {
        m_muxer->fail(QStringLiteral("out of memory for packets"));
        return false;
    }
    return true;
}

bool FfmpegWriterInput::openVideoEncoder(const VideoSettings &settings)
{
    const AVCodec *encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder || settings.codec != QLatin1String("h264")) {
        m_muxer->fail(QStringLiteral("no H.264 encoder"));
        return false;
    }
    m_codec = avcodec_alloc_context3(encoder);
    if (!m_codec) {
        m_muxer->fail(QStringLiteral("out of memory for the H.264 encoder"));
        return false;
    }
    // 4:2:0 needs even dimensions.
    m_codec->width = std::max(2, settings.width & ~1);
    m_codec->height = std::max(2, settings.height & ~1);
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    m_codec->time_base = videoTimeBase;
    m_codec->framerate = AVRational{settings.expectedFrameRate, 1};
    m_codec->gop_size = settings.maxKeyFrameInterval;
    m_codec->color_primaries = primariesFor(settings.colorProperties.colorPrimaries);
    m_codec->color_trc = transferFor(settings.colorProperties.transferFunction);
    m_codec->colorspace = matrixFor(settings.colorProperties.yCbCrMatrix);
    m_codec->color_range = AVCOL_RANGE_MPEG;
    if (settings.averageBitRate > 0) {
        m_codec->rc_max_rate = settings.averageBitRate;
        m_codec->rc_buffer_size = settings.averageBitRate * 2;
    }
    if (m_muxer->context()->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", x264Preset, 0);
    av_dict_set(&options, "crf", x264Crf, 0);
    const auto pictureBytes = size_t(std::max(1, av_image_get_buffer_size(m_codec->pix_fmt, m_codec->width, m_codec->height, 1)));
    m_codec->thread_count = m_realTime ? realTimeEncoderThreads : offlineEncoderThreads(pictureBytes);
    av_dict_set(&options, "rc-lookahead", m_realTime ? realTimeLookahead : QByteArray::number(offlineLookaheadFrames).constData(), 0);
    if (!m_realTime)
        av_dict_set(&options, "x264-params", offlineX264Parameters().constData(), 0);
    const int result = avcodec_open2(m_codec, encoder, &options);
    av_dict_free(&options);
    if (result < 0) {
        m_muxer->fail(ffmpegError("can't open H.264 encoder", result));
        return false;
    }
    if (!addStream(QStringLiteral("video")))
        return false;
    std::lock_guard lock(m_mutex);
    if (m_realTime) {
        m_pictureQueueDepth = std::max(realTimeQueueMinimumDepth, realTimeQueueBytes / pictureBytes);
        m_convertsOnAppend = true;
    } else {
        // Frames usually come at the encoded size; BGRA takes 8/3 the bytes of 4:2:0.
        m_pictureQueueDepth = std::max(offlinePictureQueueMinimumDepth, offlinePictureQueueBytes / pictureBytes);
        m_frameQueueDepth = std::max(offlineFrameQueueMinimumDepth, offlineFrameQueueBytes / (pictureBytes * 8 / 3));
        m_convertsOnOwnThread = true;
    }
    return true;
}

bool FfmpegWriterInput::openAudioEncoder(const AudioSettings &settings)
{
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder || settings.codec != QLatin1String("aac")) {
        m_muxer->fail(QStringLiteral("no AAC encoder"));
        return false;
    }
    m_codec = avcodec_alloc_context3(encoder);
    if (!m_codec) {
        m_muxer->fail(QStringLiteral("out of memory for the AAC encoder"));
        return false;
    }
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->sample_rate = int(settings.sampleRate);
    av_channel_layout_default(&m_codec->ch_layout, settings.channelCount);
    m_codec->bit_rate = settings.bitRate;
    m_codec->time_base = AVRational{1, m_codec->sample_rate};
    if (m_muxer->context()->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int result = avcodec_open2(m_codec, encoder, nullptr);
    if (result < 0) {
        m_muxer->fail(ffmpegError("can't open AAC encoder", result));
        return false;
    }
    if (!addStream(QStringLiteral("audio")))
        return false;
    m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channelCount, 8192);
    m_frame = av_frame_alloc();
    if (!m_fifo || !m_frame) {
        m_muxer->fail(QStringLiteral("out of memory for audio frames"));
        return false;
    }
    m_frame->format = AV_SAMPLE_FMT_FLTP;
    m_frame->nb_samples = m_codec->frame_size;
    m_frame->sample_rate = m_codec->sample_rate;
    av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        m_muxer->fail(QStringLiteral("out of memory for audio frames"));
        return false;
    }
    return true;
}

bool FfmpegWriterInput::addStream(const QString &kind)
{
    m_stream = m_muxer->addStream();
    if (!m_stream) {
        m_muxer->fail(QStringLiteral("can't add the %1 track to the MP4 file").arg(kind));
        return false;
    }
    const int result = avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    if (result < 0) {
        m_muxer->fail(ffmpegError(kind == QLatin1String("video") ? "can't describe the video track" : "can't describe the audio track", result));
        return false;
    }
    m_stream->time_base = m_codec->time_base;
    return true;
}

void FfmpegWriterInput::convertFrames()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Waits for a frame and for room among the pictures; once finished, converts what is left.
        m_changed.wait(lock, [this] {
            return m_cancelled || (m_toConvert.empty() ? m_finished : m_queue.size() < m_pictureQueueDepth);
        });
        if (m_cancelled || m_toConvert.empty())
            break;
        std::optional<SampleBuffer> next = std::move(m_toConvert.front());
        m_toConvert.pop_front();
        m_converting = true;
        AVFrame *picture = nullptr;
        if (!m_freePictures.empty()) {
            picture = m_freePictures.back();
            m_freePictures.pop_back();
        }
        lock.unlock();
        if (m_muxer->status() == AssetWriter::Status::writing)
            queuePicture(*next, picture);
        else
            releasePicture(picture);
        next.reset(); // the frame goes back to the reader before the caller may take another
        lock.lock();
        m_converting = false;
        lock.unlock();
        m_changed.notify_all();
        m_request.wake(); // room for the caller's next frame
        lock.lock();
    }
    m_convertingEnded = true;
    lock.unlock();
    m_changed.notify_all();
}

void FfmpegWriterInput::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_cancelled || (m_finished && (!m_convertsOnOwnThread || m_convertingEnded)); });
        if (m_queue.empty() || m_cancelled)
            break;
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        m_changed.notify_all(); // room among the pictures for the conversion thread
        m_request.wake(); // room in the queue: the caller may prepare the next buffer meanwhile
        if (next.picture) {
            if (m_muxer->status() == AssetWriter::Status::writing)
                sendFrame(next.picture);
            // The encoder took its own reference if it keeps the picture; ours is used again.
            if (av_frame_make_writable(next.picture) < 0)
                av_frame_free(&next.picture);
            releasePicture(next.picture);
        } else if (m_muxer->status() == AssetWriter::Status::writing) {
            encodeAudio(next.sample);
        }
        lock.lock();
    }
    const bool cancelled = m_cancelled;
    // The conversion thread reads the encoder's picture format until it ends.
    m_changed.wait(lock, [this] { return !m_convertsOnOwnThread || m_convertingEnded; });
    lock.unlock();
    // Cancelled (the input is going away unfinished): nothing more is encoded.
    if (!cancelled) {
        if (mediaType() == FormatDescription::MediaType::audio)
            sendAudioFrames(true);
        sendFrame(nullptr);
    }
    // Drained: the encoder's frame buffers and the pictures that waited for it go now rather than
    // with the writer, so that a stop holds one video encoder at a time.
    avcodec_free_context(&m_codec);
    lock.lock();
    for (AVFrame *&picture : m_freePictures)
        av_frame_free(&picture);
    m_freePictures.clear();
}

void FfmpegWriterInput::finishEncoding()
{
    markAsFinished();
    if (m_converter.joinable())
        m_converter.join();
    if (m_thread.joinable())
        m_thread.join();
}

bool FfmpegWriterInput::videoPts(const SampleBuffer &buffer, int64_t &pts)
{
    const MediaTime sinceStart = buffer.presentationTimeStamp() - m_muxer->sessionStart();
    if (!sinceStart.isValid())
        return false;
    pts = av_rescale_q(sinceStart.value(), AVRational{1, sinceStart.timescale()}, m_codec->time_base);
    // The encoder needs strictly increasing times; a frame that doesn't advance is dropped.
    if (pts < 0 || pts <= m_lastVideoPts)
        return false;
    m_lastVideoPts = pts;
    return true;
}

bool FfmpegWriterInput::convertPicture(const SampleBuffer &buffer, AVFrame *picture)
{
    const PixelBuffer *frame = buffer.imageBuffer().get();
    // A display at twice the density (3840 × 2160 recorded at 1920 × 1080) is halved first: the
    // fastest scaling that keeps the picture (FfmpegScaler).
    if (isTwiceTheSize(*frame, m_codec->width, m_codec->height)) {
        if (!m_halved || m_halved->width() != m_codec->width || m_halved->height() != m_codec->height)
            m_halved = std::make_unique<PixelBuffer>(m_codec->width, m_codec->height);
        halveBgra(*frame, *m_halved);
        frame = m_halved.get();
    }
    const PixelBuffer &pixels = *frame;
    if (av_frame_make_writable(picture) < 0) {
        m_muxer->fail(QStringLiteral("out of memory for video frames"));
        return false;
    }
    // The same size, as frames nearly always come: the converter of our own, several times faster
    // than FFmpeg's for the same picture (BgraToYuv420).
    if (pixels.width() == m_codec->width && pixels.height() == m_codec->height) {
        convertBgraToYuv420(pixels, {picture->data[0], picture->data[1], picture->data[2], picture->linesize[0], picture->linesize[1],
                                     picture->linesize[2]});
        tagPicture(picture);
        return true;
    }
    if (!m_scaler || pixels.width() != m_scalerSourceWidth || pixels.height() != m_scalerSourceHeight) {
        sws_freeContext(m_scaler);
        m_scaler = makeScaler(pixels.width(), pixels.height(), m_codec->width, m_codec->height,
                              m_realTime ? realTimeConversionThreads : offlineConversionThreads());
        if (!m_scaler) {
            m_muxer->fail(QStringLiteral("can't convert %1x%2 frames").arg(pixels.width()).arg(pixels.height()));
            return false;
        }
        m_scalerSourceWidth = pixels.width();
        m_scalerSourceHeight = pixels.height();
    }
    AVFrame *source = av_frame_alloc();
    if (source) {
        source->format = AV_PIX_FMT_BGRA;
        source->width = pixels.width();
        source->height = pixels.height();
        source->data[0] = const_cast<uint8_t *>(pixels.data());
        source->linesize[0] = pixels.bytesPerRow();
        source->buf[0] = av_buffer_create(source->data[0], size_t(pixels.bytesPerRow()) * size_t(pixels.height()), keepPixels,
                                          nullptr, AV_BUFFER_FLAG_READONLY);
    }
    const int converted = source && source->buf[0] ? sws_scale_frame(m_scaler, picture, source) : AVERROR(ENOMEM);
    av_frame_free(&source);
    if (converted < 0) {
        m_muxer->fail(ffmpegError("converting a frame failed", converted));
        return false;
    }
    tagPicture(picture);
    return true;
}

void FfmpegWriterInput::tagPicture(AVFrame *picture) const
{
    picture->color_primaries = m_codec->color_primaries;
    picture->color_trc = m_codec->color_trc;
    picture->colorspace = m_codec->colorspace;
    picture->color_range = m_codec->color_range;
}

void FfmpegWriterInput::encodeAudio(const SampleBuffer &buffer)
{
    const PcmBuffer &pcm = *buffer.audioData();
    if (m_nextAudioPts < 0) {
        const MediaTime sinceStart = buffer.presentationTimeStamp() - m_muxer->sessionStart();
        m_nextAudioPts = sinceStart.isValid() ? std::max<int64_t>(0, sinceStart.convertScale(m_codec->sample_rate).value()) : 0;
    }
    const PcmFormat &format = pcm.format();
    std::vector<const uint8_t *> planes;
    for (int b = 0; b < pcm.bufferCount(); ++b)
        planes.push_back(reinterpret_cast<const uint8_t *>(pcm.bufferData(b)));

    const bool direct = format.sampleRate == m_codec->sample_rate && format.channelCount == m_codec->ch_layout.nb_channels
        && format.isStandard();
    if (direct) {
        // The fifo only reads from the planes it is given.
        std::vector<void *> writable;
        for (const uint8_t *plane : planes)
            writable.push_back(const_cast<uint8_t *>(plane));
        if (av_audio_fifo_write(m_fifo, writable.data(), int(pcm.frameLength())) < int(pcm.frameLength())) {
            m_muxer->fail(QStringLiteral("out of memory for audio waiting for the encoder"));
            return;
        }
    } else {
        if (!m_resampler || !(format == m_resamplerInput)) {
            swr_free(&m_resampler);
            AVChannelLayout inLayout{};
            av_channel_layout_default(&inLayout, format.channelCount);
            if (swr_alloc_set_opts2(&m_resampler, &m_codec->ch_layout, AV_SAMPLE_FMT_FLTP, m_codec->sample_rate, &inLayout,
                                    sampleFormatOf(format), int(format.sampleRate), 0, nullptr) < 0
                || swr_init(m_resampler) < 0) {
                m_muxer->fail(QStringLiteral("can't convert audio to the encoder's format"));
                return;
            }
            m_resamplerInput = format;
        }
        const int room = swr_get_out_samples(m_resampler, int(pcm.frameLength()));
        uint8_t **converted = nullptr;
        if (room < 0
            || av_samples_alloc_array_and_samples(&converted, nullptr, m_codec->ch_layout.nb_channels, std::max(room, 1), AV_SAMPLE_FMT_FLTP, 0)
                < 0) {
            m_muxer->fail(QStringLiteral("out of memory for converting audio"));
            return;
        }
        const int produced = swr_convert(m_resampler, converted, room, planes.data(), int(pcm.frameLength()));
        const bool queued = produced >= 0 && (produced == 0 || av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(converted), produced) >= produced);
        av_freep(&converted[0]);
        av_freep(&converted);
        if (produced < 0) {
            m_muxer->fail(ffmpegError("converting audio to the encoder's format failed", produced));
            return;
        }
        if (!queued) {
            m_muxer->fail(QStringLiteral("out of memory for audio waiting for the encoder"));
            return;
        }
    }
    sendAudioFrames(false);
}

void FfmpegWriterInput::sendAudioFrames(bool flush)
{
    while (av_audio_fifo_size(m_fifo) >= m_codec->frame_size || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        if (av_frame_make_writable(m_frame) < 0)
            return;
        const int samples = std::min(av_audio_fifo_size(m_fifo), m_codec->frame_size);
        m_frame->nb_samples = samples;
        av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_frame->data), samples);
        m_frame->pts = std::max<int64_t>(0, m_nextAudioPts);
        m_nextAudioPts = m_frame->pts + samples;
        if (!sendFrame(m_frame))
            return;
    }
}

bool FfmpegWriterInput::sendFrame(AVFrame *frame)
{
    if (!m_codec || m_muxer->status() != AssetWriter::Status::writing)
        return false;
    int result = avcodec_send_frame(m_codec, frame);
    if (result < 0 && result != AVERROR_EOF) {
        m_muxer->fail(ffmpegError("encoding failed", result));
        return false;
    }
    const bool isAudio = mediaType() == FormatDescription::MediaType::audio;
    while ((result = avcodec_receive_packet(m_codec, m_packet)) >= 0) {
        if (m_packet->duration == 0 && !isAudio)
            m_packet->duration = av_rescale_q(1, av_inv_q(m_codec->framerate), m_codec->time_base);
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const bool written = m_muxer->write(m_packet, isAudio);
        av_packet_unref(m_packet);
        if (!written)
            return false;
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        m_muxer->fail(ffmpegError("encoding failed", result));
        return false;
    }
    return true;
}
