/*
 * Hands scripted samples and endings to a capture stream's outputs and delegate. Each stream
 * enters itself in its factory's list when built and leaves it when destroyed, and reads the
 * factory's failure and clock settings at the moment of each call, so a test can change them
 * between creation, start and stop. Outputs go in before startCapture(); samples reach them
 * through their own queues, while delegate calls run directly on the caller's thread.
 */
#include "platform/screen/fake/FakeCaptureStream.h"

#include "diagnostics/TextError.h"

FakeCaptureStream::FakeCaptureStream(FakeCaptureStreamFactory &factory, ContentFilter filter,
                                     StreamConfiguration configuration, CaptureStreamDelegate *delegate)
    : m_factory(factory), m_filter(std::move(filter)), m_configuration(std::move(configuration)), m_delegate(delegate)
{
    m_factory.m_streams.append(this);
}

FakeCaptureStream::~FakeCaptureStream()
{
    // The factory must outlive its streams. Once this one is gone, lastStream() falls back to the
    // newest that remains.
    m_factory.m_streams.removeAll(this);
}

int FakeCaptureStream::outputCount(StreamOutputType type) const
{
    return int(std::count_if(m_outputs.begin(), m_outputs.end(), [type](const Output &output) { return output.type == type; }));
}

void FakeCaptureStream::pushFrame(const MediaTime &presentationTime, SampleBuffer::FrameStatus status, QSize size, QColor colour)
{
    auto pixels = std::make_shared<PixelBuffer>(size.width(), size.height());
    const uint32_t bgra = colour.rgba(); // 0xAARRGGBB is B, G, R, A in memory on little-endian machines
    for (int y = 0; y < size.height(); ++y)
        std::fill_n(reinterpret_cast<uint32_t *>(pixels->row(y)), size.width(), bgra);
    SampleBuffer frame = SampleBuffer::video(pixels, {m_configuration.minimumFrameInterval, presentationTime, MediaTime::invalid()});
    frame.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(status)}}});
    push(frame, StreamOutputType::screen);
}

void FakeCaptureStream::push(const SampleBuffer &sample, StreamOutputType type)
{
    // Each callable holds copies of the handler and the sample, so it needs neither m_outputs nor
    // the caller's sample when the queue runs it.
    for (const Output &output : m_outputs) {
        if (output.type == type)
            output.queue([handler = output.handler, sample, type] { handler(sample, type); });
    }
}

void FakeCaptureStream::failWithError(const QString &error)
{
    // Cleared first, so the delegate already finds isCapturing() false.
    m_capturing = false;
    if (m_delegate)
        m_delegate->streamDidStopWithError(*this, error);
}

void FakeCaptureStream::loseSystemAudio(const QString &error)
{
    if (m_delegate)
        m_delegate->streamDidLoseSystemAudio(*this, error);
}

void FakeCaptureStream::addStreamOutput(StreamOutputType type, SampleHandler handler, CallbackQueue queue)
{
    if (m_capturing)
        throw TextError(QStringLiteral("Outputs cannot be added to a running stream"));
    m_outputs.append({type, std::move(handler), std::move(queue)});
}

QCoro::Task<void> FakeCaptureStream::startCapture()
{
    // Thrown inside a coroutine, so the caller meets the error on awaiting the task; both flags
    // stay as they were.
    if (m_factory.startFailure)
        throw TextError(*m_factory.startFailure);
    m_started = true;
    m_capturing = true;
    co_return;
}

void FakeCaptureStream::stopCapture(StopCompletion completion)
{
    // Counts every call, even on a stream that is not capturing.
    ++m_stopCount;
    m_capturing = false;
    completion(m_factory.stopError);
}

std::optional<MediaClock> FakeCaptureStream::synchronizationClock() const
{
    // Tests m_started, which nothing resets, so the clock outlasts a stop or a failure.
    if (!m_started || !m_factory.providesClock)
        return std::nullopt;
    return MediaClock::startingAt(m_factory.clockOrigin);
}

std::unique_ptr<CaptureStream> FakeCaptureStreamFactory::createStream(const ContentFilter &filter,
                                                                      const StreamConfiguration &configuration,
                                                                      CaptureStreamDelegate *delegate)
{
    // Thrown before the count goes up, so createdCount() tells only of streams that were made.
    if (createFailure)
        throw TextError(*createFailure);
    ++m_createdCount;
    return std::make_unique<FakeCaptureStream>(*this, filter, configuration, delegate);
}
