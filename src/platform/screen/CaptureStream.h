#pragma once

#include "platform/media/CallbackQueue.h"
#include "platform/screen/ContentFilter.h"
#include "platform/media/MediaClock.h"
#include "platform/media/SampleBuffer.h"
#include "platform/screen/StreamConfiguration.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CaptureStream;

enum class StreamOutputType { screen, audio };

// Told when a stream stops by itself: its content went away or the display server did. Called on
// a thread of the stream, never after stopCapture() was asked for.
class CaptureStreamDelegate
{
public:
    virtual ~CaptureStreamDelegate() = default;
    virtual void streamDidStopWithError(CaptureStream &stream, const QString &error) = 0;
    // The stream's system audio ended by itself (the sound server went away) while the screen goes
    // on. Called on a thread of the stream, never after stopCapture() was asked for.
    virtual void streamDidLoseSystemAudio(CaptureStream &stream, const QString &error) = 0;
};

// A running capture of a content filter: BGRA screen frames and, when configured, system audio,
// as sample buffers stamped on the stream's synchronization clock. Screen frames carry one
// attachments map with their SampleBuffer::FrameStatus.
class CaptureStream
{
public:
    using SampleHandler = std::function<void(const SampleBuffer &sample, StreamOutputType type)>;
    using StopCompletion = std::function<void(const std::optional<QString> &error)>;

    virtual ~CaptureStream() = default;

    // Samples of `type` go to `handler`, submitted through `queue` one at a time in order. Throws
    // TextError when the stream is already capturing.
    virtual void addStreamOutput(StreamOutputType type, SampleHandler handler, CallbackQueue queue) = 0;
    // Completes once the first grab has succeeded; throws TextError when capture cannot start.
    virtual QCoro::Task<void> startCapture() = 0;
    // Stops capture; `completion` runs on a thread of the stream once no further sample will be
    // submitted, with the error when the stream could not be stopped cleanly.
    virtual void stopCapture(StopCompletion completion) = 0;
    // The clock of the samples' presentation times; none before the stream has started.
    virtual std::optional<MediaClock> synchronizationClock() const = 0;
};

// Makes capture streams; the one process-wide instance is a PlatformService.
class CaptureStreamFactory
{
public:
    virtual ~CaptureStreamFactory() = default;

    // `delegate` must outlive the stream. Throws TextError when the filter cannot be captured.
    virtual std::unique_ptr<CaptureStream> createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                                        CaptureStreamDelegate *delegate) = 0;
};
