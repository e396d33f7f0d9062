#pragma once

#include "platform/screen/CaptureStream.h"

#include <QColor>
#include <QSize>

#include <functional>

class FakeCaptureStreamFactory;

// A stream that delivers what the test pushes, through the queues its outputs gave.
class FakeCaptureStream : public CaptureStream
{
public:
    FakeCaptureStream(FakeCaptureStreamFactory &factory, ContentFilter filter, StreamConfiguration configuration,
                      CaptureStreamDelegate *delegate);
    ~FakeCaptureStream() override;

    const ContentFilter &filter() const { return m_filter; }
    const StreamConfiguration &configuration() const { return m_configuration; }
    bool isCapturing() const { return m_capturing; }
    int stopCount() const { return m_stopCount; }
    int outputCount(StreamOutputType type) const;

    // A screen frame of `size` filled with `colour`, presented at `presentationTime` on the stream's clock.
    void pushFrame(const MediaTime &presentationTime, SampleBuffer::FrameStatus status = SampleBuffer::FrameStatus::complete,
                   QSize size = QSize(4, 4), QColor colour = Qt::black);
    // Any sample, as given.
    void push(const SampleBuffer &sample, StreamOutputType type);
    // The stream stops by itself: the delegate hears `error`.
    void failWithError(const QString &error);
    // Its system audio ends by itself and the stream goes on: the delegate hears `error`.
    void loseSystemAudio(const QString &error);

    void addStreamOutput(StreamOutputType type, SampleHandler handler, CallbackQueue queue) override;
    QCoro::Task<void> startCapture() override;
    void stopCapture(StopCompletion completion) override;
    std::optional<MediaClock> synchronizationClock() const override;

private:
    struct Output
    {
        StreamOutputType type;
        SampleHandler handler;
        CallbackQueue queue;
    };

    FakeCaptureStreamFactory &m_factory;
    ContentFilter m_filter;
    StreamConfiguration m_configuration;
    CaptureStreamDelegate *m_delegate;
    QList<Output> m_outputs;
    bool m_started = false;
    bool m_capturing = false;
    int m_stopCount = 0;
};

// Makes fake streams and keeps track of the live ones; creation, start and stop can be made to fail.
class FakeCaptureStreamFactory : public CaptureStreamFactory
{
public:
    std::unique_ptr<CaptureStream> createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                                CaptureStreamDelegate *delegate) override;

    // The most recently created stream that still exists, if any.
    FakeCaptureStream *lastStream() const { return m_streams.isEmpty() ? nullptr : m_streams.last(); }
    int createdCount() const { return m_createdCount; }

    // While set, the matching call throws (create, start) or completes with (stop) this text.
    std::optional<QString> createFailure;
    std::optional<QString> startFailure;
    std::optional<QString> stopError;
    // When false, started streams have no synchronization clock.
    bool providesClock = true;
    // The origin of started streams' clocks, in host time.
    int64_t clockOrigin = 0;

private:
    friend class FakeCaptureStream;

    QList<FakeCaptureStream *> m_streams;
    int m_createdCount = 0;
};
