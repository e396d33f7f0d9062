#pragma once

#include "platform/audio/SystemAudioSource.h"
#include "platform/screen/CaptureStream.h"
#include "platform/screen/linux/CaptureStreamOutputs.h"

#include <atomic>
#include <functional>
#include <thread>

class X11FrameGrabber;
class XcbConnection;

// A capture stream of an X11 session. One thread of its own grabs a frame every frame interval on
// its own X connection and submits it to the screen outputs' queues; when nothing was drawn and
// the cursor stayed, the last frame's pixels go out again marked idle, without a grab. At most queueDepth frames are out with the outputs at once: a frame
// that finds them all still held, or a tick missed because grabbing fell behind, is dropped and
// counted rather than waited for. System audio comes from a SystemAudioSource on the same clock;
// when it ends by itself the picture goes on, and the source is started again, once a second, until
// the sound server is back.
class X11CaptureStream : public CaptureStream
{
public:
    using SystemAudioSourceMaker = std::function<std::unique_ptr<SystemAudioSource>()>;

    X11CaptureStream(ContentFilter filter, StreamConfiguration configuration, CaptureStreamDelegate *delegate,
                     SystemAudioSourceMaker makeSystemAudioSource);
    ~X11CaptureStream() override;

    void addStreamOutput(StreamOutputType type, SampleHandler handler, CallbackQueue queue) override;
    QCoro::Task<void> startCapture() override;
    void stopCapture(StopCompletion completion) override;
    std::optional<MediaClock> synchronizationClock() const override;

    // Frames the stream itself dropped since it started.
    int64_t droppedFrameCount() const { return m_droppedFrameCount.load(); }

private:
    void run(std::unique_ptr<XcbConnection> connection, std::unique_ptr<X11FrameGrabber> grabber, MediaClock clock);
    void joinCaptureThread();

    const ContentFilter m_filter;
    const StreamConfiguration m_configuration;
    const SystemAudioSourceMaker m_makeSystemAudioSource;

    CaptureStreamOutputs m_outputs;
    std::thread m_captureThread;
    std::atomic<int64_t> m_droppedFrameCount = 0;
};

// Makes X11 capture streams; system audio comes from the sources that `makeSystemAudioSource` makes.
class X11CaptureStreamFactory : public CaptureStreamFactory
{
public:
    explicit X11CaptureStreamFactory(X11CaptureStream::SystemAudioSourceMaker makeSystemAudioSource);

    std::unique_ptr<CaptureStream> createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                                CaptureStreamDelegate *delegate) override;

private:
    X11CaptureStream::SystemAudioSourceMaker m_makeSystemAudioSource;
};
