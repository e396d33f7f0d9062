/*
 * Paces a frame grabber on a thread of its own and hands the frames to the stream's outputs.
 * startCapture() opens the X connection and tries one grab before the thread exists, so that setup
 * errors reach the caller, then moves connection and grabber into the thread. run() follows a
 * fixed grid of deadlines until the outputs ask it to stop or a grab fails for good. Stopping
 * keeps one order: request the stop, join the thread, end the system audio.
 */
#include "platform/screen/linux/X11CaptureStream.h"

#include "diagnostics/TextError.h"
#include "platform/screen/linux/FramePool.h"
#include "platform/screen/linux/X11FrameGrabber.h"
#include "platform/screen/linux/XcbConnection.h"

namespace {

QString describe(X11FrameGrabber::Result result)
{
    switch (result) {
    case X11FrameGrabber::Result::contentGone:
        return QStringLiteral("The captured window was closed");
    case X11FrameGrabber::Result::contentUnavailable:
        return QStringLiteral("The captured window is not shown");
    default:
        return QStringLiteral("The screen could not be read");
    }
}

} // namespace

X11CaptureStream::X11CaptureStream(ContentFilter filter, StreamConfiguration configuration, CaptureStreamDelegate *delegate,
                                   SystemAudioSourceMaker makeSystemAudioSource)
    : m_filter(std::move(filter)), m_configuration(std::move(configuration)),
      m_makeSystemAudioSource(std::move(makeSystemAudioSource)), m_outputs(*this, delegate)
{
}

// The thread uses the members, so it must end before they do; destroying a std::thread that is
// still joinable would also terminate the program.
X11CaptureStream::~X11CaptureStream()
{
    m_outputs.requestStop();
    joinCaptureThread();
    m_outputs.stopSystemAudio();
}

void X11CaptureStream::addStreamOutput(StreamOutputType type, SampleHandler handler, CallbackQueue queue)
{
    m_outputs.add(type, std::move(handler), std::move(queue));
}

QCoro::Task<void> X11CaptureStream::startCapture()
{
    if (m_outputs.isStarted())
        throw TextError(QStringLiteral("The stream has already been started"));
    auto connection = std::make_unique<XcbConnection>();
    auto grabber = std::make_unique<X11FrameGrabber>(*connection, m_filter, m_configuration);
    PixelBuffer probe(grabber->outputSize().width(), grabber->outputSize().height());
    // A window that is merely not shown passes, as it may come back; run() skips its ticks until
    // then. The probe's pixels are thrown away.
    if (const auto result = grabber->grab(probe); result == X11FrameGrabber::Result::contentGone || result == X11FrameGrabber::Result::failed)
        throw TextError(describe(result));

    // Sound and picture get the same clock, so that their timestamps can be compared.
    const MediaClock clock = MediaClock::startingAt(int64_t(MediaClock::currentHostTime()));
    if (m_configuration.capturesAudio && m_makeSystemAudioSource)
        m_outputs.startSystemAudio(m_makeSystemAudioSource(), clock);
    m_outputs.markStarted(clock);
    m_captureThread = std::thread(&X11CaptureStream::run, this, std::move(connection), std::move(grabber), clock);
    co_return;
}

void X11CaptureStream::stopCapture(StopCompletion completion)
{
    const bool wasStarted = m_outputs.requestStop();
    joinCaptureThread();
    m_outputs.stopSystemAudio();
    if (!wasStarted)
        completion(QStringLiteral("The stream is not capturing"));
    else
        completion(std::nullopt);
}

std::optional<MediaClock> X11CaptureStream::synchronizationClock() const
{
    return m_outputs.clock();
}

void X11CaptureStream::run(std::unique_ptr<XcbConnection> connection, std::unique_ptr<X11FrameGrabber> grabber, MediaClock clock)
{
    // Caps the rate at 30 frames a second: a requested 1/60 s becomes 1/30 s, while 1/10 s stays.
    // It also keeps a zero interval out of the division below.
    const MediaTime interval = std::max(m_configuration.minimumFrameInterval, MediaTime(1, 30));
    const int64_t intervalNs = interval.convertScale(MediaClock::hostTimescale).value();
    FramePool pool(grabber->outputSize(), std::max(1, m_configuration.queueDepth));
    std::shared_ptr<const PixelBuffer> previous;
    // The first tick is due at once, so the first frame does not wait an interval.
    int64_t deadline = int64_t(MediaClock::currentHostTime());

    for (;;) {
        if (m_outputs.waitUntil(deadline))
            break;
        // Frames are stamped with their tick, not with the moment the thread woke up, so that
        // they stay exactly one interval apart whatever the scheduler's jitter.
        const int64_t now = int64_t(MediaClock::currentHostTime());
        // Ticks that passed while the last grab ran are frames this stream failed to deliver.
        if (const int64_t missed = (now - deadline) / intervalNs; missed > 0) {
            // With ticks 33 ms apart, waking 70 ms late gives missed = 2: two frames are counted,
            // the deadline moves on by 66 ms, and this frame carries the tick of 4 ms ago.
            m_droppedFrameCount += missed;
            deadline += missed * intervalNs;
        }
        const int64_t tick = deadline;
        deadline += intervalNs;

        // Nothing drawn and the cursor where it was: the last frame stands, as an idle one.
        auto status = SampleBuffer::FrameStatus::idle;
        std::shared_ptr<const PixelBuffer> pixels = previous;
        // Without a previous frame there is nothing to repeat, so the first one is grabbed
        // whatever hasChanged() would say.
        if (!previous || grabber->hasChanged()) {
            std::shared_ptr<PixelBuffer> frame = pool.acquire();
            if (!frame) {
                // Drawing that hasChanged() noted stays noted until a grab, so the next tick tries
                // again.
                ++m_droppedFrameCount;
                continue;
            }
            const X11FrameGrabber::Result result = grabber->grab(*frame);
            // A hidden window delivers nothing and is not counted as dropped; its return is
            // noticed at a later tick.
            if (result == X11FrameGrabber::Result::contentUnavailable)
                continue;
            if (result != X11FrameGrabber::Result::captured) {
                m_outputs.fail(connection->hasError() ? QStringLiteral("The connection to the X server was lost") : describe(result));
                break;
            }
            status = SampleBuffer::FrameStatus::complete;
            // The buffer is shared as const from here on: an idle tick sends the same pixels again
            // without a copy.
            pixels = previous = std::move(frame);
        }
        SampleBuffer sample = SampleBuffer::video(pixels, {interval, clock.fromHostTime(MediaClock::hostTimeToMediaTime(uint64_t(tick))),
                                                           MediaTime::invalid()});
        sample.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(status)}}});
        m_outputs.deliver(sample, StreamOutputType::screen);
    }

    // The grabber refers to the connection and frees its X resources through it, so it goes first,
    // and before the outputs report to the delegate.
    grabber.reset();
    m_outputs.reportFailure();
}

void X11CaptureStream::joinCaptureThread()
{
    // Not joinable before the start or after an earlier join or detach, so stopCapture() and the
    // destructor can both come through here.
    if (!m_captureThread.joinable())
        return;
    // The delegate may stop the stream from the capture thread itself, which is ending anyway.
    if (m_captureThread.get_id() == std::this_thread::get_id())
        m_captureThread.detach();
    else
        m_captureThread.join();
}

X11CaptureStreamFactory::X11CaptureStreamFactory(X11CaptureStream::SystemAudioSourceMaker makeSystemAudioSource)
    : m_makeSystemAudioSource(std::move(makeSystemAudioSource))
{
}

std::unique_ptr<CaptureStream> X11CaptureStreamFactory::createStream(const ContentFilter &filter,
                                                                     const StreamConfiguration &configuration,
                                                                     CaptureStreamDelegate *delegate)
{
    // Refused here, before a stream exists that could not size its frames.
    if (filter.contentRect().isEmpty())
        throw TextError(QStringLiteral("The content to capture has no area"));
    return std::make_unique<X11CaptureStream>(filter, configuration, delegate, m_makeSystemAudioSource);
}
