#include "platform/screen/linux/X11CaptureStream.h"

#include "diagnostics/TextError.h"
#include "platform/screen/linux/ReconnectingSystemAudio.h"
#include "platform/screen/linux/X11FrameGrabber.h"
#include "platform/screen/linux/XcbConnection.h"

#include <chrono>
#include <vector>

namespace {

// The frames of one stream: at most `capacity` exist, and one comes back to the pool when the
// last sample holding it is gone.
class FramePool
{
public:
    FramePool(QSize size, int capacity) : m_state(std::make_shared<State>()) {
        m_state->size = size;
        m_state->capacity = capacity;
    }

    // None when every frame is still held.
    std::shared_ptr<PixelBuffer> acquire()
    {
        std::unique_ptr<PixelBuffer> frame;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->free.empty()) {
                frame = std::move(m_state->free.back());
                m_state->free.pop_back();
            } else if (m_state->created < m_state->capacity) {
                ++m_state->created;
                frame = std::make_unique<PixelBuffer>(m_state->size.width(), m_state->size.height());
            } else {
                return nullptr;
            }
        }
        return std::shared_ptr<PixelBuffer>(frame.release(), [weakState = std::weak_ptr<State>(m_state)](PixelBuffer *released) {
            if (auto state = weakState.lock()) {
                std::lock_guard lock(state->mutex);
                state->free.emplace_back(released);
            } else {
                delete released;
            }
        });
    }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<std::unique_ptr<PixelBuffer>> free;
        QSize size;
        int capacity = 0;
        int created = 0;
    };
    std::shared_ptr<State> m_state;
};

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

std::chrono::steady_clock::time_point steadyTimeOf(int64_t hostTime)
{
    // The host clock is CLOCK_MONOTONIC, which std::chrono::steady_clock reads too.
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(hostTime));
}

} // namespace

X11CaptureStream::X11CaptureStream(ContentFilter filter, StreamConfiguration configuration, CaptureStreamDelegate *delegate,
                                   SystemAudioSourceMaker makeSystemAudioSource)
    : m_filter(std::move(filter)), m_configuration(std::move(configuration)), m_delegate(delegate),
      m_makeSystemAudioSource(std::move(makeSystemAudioSource))
{
}

X11CaptureStream::~X11CaptureStream()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    joinCaptureThread();
    if (m_systemAudio)
        m_systemAudio->stop();
}

void X11CaptureStream::addStreamOutput(StreamOutputType type, SampleHandler handler, CallbackQueue queue)
{
    std::lock_guard lock(m_mutex);
    if (m_started)
        throw TextError(QStringLiteral("Outputs cannot be added to a running stream"));
    m_outputs.append({type, std::move(handler), std::move(queue)});
}

QCoro::Task<void> X11CaptureStream::startCapture()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_started)
            throw TextError(QStringLiteral("The stream has already been started"));
    }
    auto connection = std::make_unique<XcbConnection>();
    auto grabber = std::make_unique<X11FrameGrabber>(*connection, m_filter, m_configuration);
    PixelBuffer probe(grabber->outputSize().width(), grabber->outputSize().height());
    if (const auto result = grabber->grab(probe); result == X11FrameGrabber::Result::contentGone || result == X11FrameGrabber::Result::failed)
        throw TextError(describe(result));

    const MediaClock clock = MediaClock::startingAt(int64_t(MediaClock::currentHostTime()));
    if (m_configuration.capturesAudio && m_makeSystemAudioSource) {
        m_systemAudio = std::make_unique<ReconnectingSystemAudio>(m_makeSystemAudioSource(),
                                                                  [this](const QString &error) { loseSystemAudio(error); });
        // Runs on the source's thread; deliver() hands each buffer to the outputs' queues.
        m_systemAudio->start(clock, [this](const SampleBuffer &sample) { deliver(sample, StreamOutputType::audio); });
    }
    {
        std::lock_guard lock(m_mutex);
        m_started = true;
        m_clock = clock;
    }
    m_captureThread = std::thread(&X11CaptureStream::run, this, std::move(connection), std::move(grabber), clock);
    co_return;
}

void X11CaptureStream::stopCapture(StopCompletion completion)
{
    bool wasStarted = false;
    {
        std::lock_guard lock(m_mutex);
        wasStarted = m_started;
        m_stopRequested = true;
    }
    m_wake.notify_all();
    joinCaptureThread();
    if (m_systemAudio)
        m_systemAudio->stop();
    if (!wasStarted)
        completion(QStringLiteral("The stream is not capturing"));
    else
        completion(std::nullopt);
}

std::optional<MediaClock> X11CaptureStream::synchronizationClock() const
{
    std::lock_guard lock(m_mutex);
    return m_clock;
}

void X11CaptureStream::run(std::unique_ptr<XcbConnection> connection, std::unique_ptr<X11FrameGrabber> grabber, MediaClock clock)
{
    const MediaTime interval = std::max(m_configuration.minimumFrameInterval, MediaTime(1, 30));
    const int64_t intervalNs = interval.convertScale(MediaClock::hostTimescale).value();
    FramePool pool(grabber->outputSize(), std::max(1, m_configuration.queueDepth));
    std::shared_ptr<const PixelBuffer> previous;
    int64_t deadline = int64_t(MediaClock::currentHostTime());

    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_until(lock, steadyTimeOf(deadline), [this] { return m_stopRequested || m_failure.has_value(); }))
                break;
        }
        // Frames are stamped with their tick, not with the moment the thread woke up, so that
        // they stay exactly one interval apart whatever the scheduler's jitter.
        const int64_t now = int64_t(MediaClock::currentHostTime());
        // Ticks that passed while the last grab ran are frames this stream failed to deliver.
        if (const int64_t missed = (now - deadline) / intervalNs; missed > 0) {
            m_droppedFrameCount += missed;
            deadline += missed * intervalNs;
        }
        const int64_t tick = deadline;
        deadline += intervalNs;

        // Nothing drawn and the cursor where it was: the last frame stands, as an idle one.
        auto status = SampleBuffer::FrameStatus::idle;
        std::shared_ptr<const PixelBuffer> pixels = previous;
        if (!previous || grabber->hasChanged()) {
            std::shared_ptr<PixelBuffer> frame = pool.acquire();
            if (!frame) {
                ++m_droppedFrameCount;
                continue;
            }
            const X11FrameGrabber::Result result = grabber->grab(*frame);
            if (result == X11FrameGrabber::Result::contentUnavailable)
                continue;
            if (result != X11FrameGrabber::Result::captured) {
                fail(connection->hasError() ? QStringLiteral("The connection to the X server was lost") : describe(result));
                break;
            }
            status = SampleBuffer::FrameStatus::complete;
            pixels = previous = std::move(frame);
        }
        SampleBuffer sample = SampleBuffer::video(pixels, {interval, clock.fromHostTime(MediaClock::hostTimeToMediaTime(uint64_t(tick))),
                                                           MediaTime::invalid()});
        sample.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(status)}}});
        deliver(sample, StreamOutputType::screen);
    }

    grabber.reset();
    std::optional<QString> failure;
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopRequested)
            failure = m_failure;
    }
    if (failure) {
        if (m_systemAudio)
            m_systemAudio->stop();
        if (m_delegate)
            m_delegate->streamDidStopWithError(*this, *failure);
    }
}

void X11CaptureStream::deliver(const SampleBuffer &sample, StreamOutputType type)
{
    QList<Output> outputs;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopRequested)
            return;
        outputs = m_outputs;
    }
    for (const Output &output : outputs) {
        if (output.type == type)
            output.queue([handler = output.handler, sample, type] { handler(sample, type); });
    }
}

void X11CaptureStream::fail(const QString &error)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure)
            m_failure = error;
    }
    m_wake.notify_all();
}

void X11CaptureStream::loseSystemAudio(const QString &error)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopRequested || m_failure)
            return;
    }
    if (m_delegate)
        m_delegate->streamDidLoseSystemAudio(*this, error);
}

void X11CaptureStream::joinCaptureThread()
{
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
    if (filter.contentRect().isEmpty())
        throw TextError(QStringLiteral("The content to capture has no area"));
    return std::make_unique<X11CaptureStream>(filter, configuration, delegate, m_makeSystemAudioSource);
}
