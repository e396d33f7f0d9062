#pragma once

#include "platform/audio/SystemAudioSource.h"
#include "platform/media/PixelBuffer.h"
#include "platform/screen/CaptureStream.h"
#include "platform/screen/linux/CaptureStreamOutputs.h"
#include "platform/screen/linux/ScreenCastSources.h"

#include <QMetaObject>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class FramePool;
class PipeWireStream;

// A capture stream of a Wayland session: the frames of a ScreenCast source over PipeWire. The
// compositor sends a frame only when the content changed; a thread of the stream's own hands out
// the newest one every frame interval, marked complete when it is new and idle when it repeats
// the last. Frames are scaled to the output size, keeping their aspect ratio, so a window that
// is resized while recording keeps the recording's size. At most queueDepth frames are out with
// the outputs; a frame that finds them all held is dropped and counted. System audio comes from a
// SystemAudioSource on the same clock; when it ends by itself the picture goes on, and the source
// is started again, once a second, until the sound server is back.
class PortalCaptureStream : public CaptureStream
{
public:
    using SystemAudioSourceMaker = std::function<std::unique_ptr<SystemAudioSource>()>;

    PortalCaptureStream(ScreenCastSources &sources, ContentFilter filter, StreamConfiguration configuration,
                        CaptureStreamDelegate *delegate, SystemAudioSourceMaker makeSystemAudioSource);
    ~PortalCaptureStream() override;

    void addStreamOutput(StreamOutputType type, SampleHandler handler, CallbackQueue queue) override;
    QCoro::Task<void> startCapture() override;
    void stopCapture(StopCompletion completion) override;
    std::optional<MediaClock> synchronizationClock() const override;

    int64_t droppedFrameCount() const { return m_droppedFrameCount.load(); }

    // Runs `source`'s stream until its first frame and returns that frame at `size` (the stream's
    // own size when empty). Throws TextError.
    static PixelBuffer firstFrame(const ScreenCastSources::Source &source, QSize size, const QColor &background);

private:
    void receive(const uint8_t *pixels, int bytesPerRow, QSize size, bool opaque);
    void run(MediaClock clock);
    void shutDown();

    ScreenCastSources &m_sources;
    const ContentFilter m_filter;
    const StreamConfiguration m_configuration;
    const SystemAudioSourceMaker m_makeSystemAudioSource;

    CaptureStreamOutputs m_outputs;
    // The frames and the source; the outputs keep their own lock.
    std::mutex m_mutex;
    QSize m_outputSize;
    std::unique_ptr<FramePool> m_pool;
    // The newest frame not yet handed out; the staging buffer holds one that found no free frame.
    std::shared_ptr<PixelBuffer> m_newest;
    std::unique_ptr<PixelBuffer> m_staging;
    bool m_stagingPending = false;
    std::atomic<bool> m_hasFrame = false;

    std::optional<ScreenCastSources::Source> m_source;
    QMetaObject::Connection m_closedConnection;
    std::unique_ptr<PipeWireStream> m_pipeWire;
    std::thread m_tickThread;
    std::atomic<int64_t> m_droppedFrameCount = 0;
};

// Makes the capture streams of a Wayland session.
class PortalCaptureStreamFactory : public CaptureStreamFactory
{
public:
    PortalCaptureStreamFactory(ScreenCastSources &sources, PortalCaptureStream::SystemAudioSourceMaker makeSystemAudioSource);

    std::unique_ptr<CaptureStream> createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                                CaptureStreamDelegate *delegate) override;

private:
    ScreenCastSources &m_sources;
    PortalCaptureStream::SystemAudioSourceMaker m_makeSystemAudioSource;
};
