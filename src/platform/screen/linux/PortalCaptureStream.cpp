/*
 * Captures one screen source into samples at a steady rate. The PipeWire thread composes incoming
 * pictures into a pooled frame, or into a staging buffer when the pool is exhausted; the tick
 * thread picks up the newest at each deadline and delivers it, or repeats the last as idle. Both
 * share the pool, the newest frame and the staging state under one mutex. Starting waits for a
 * first picture before the tick thread runs, and one shutdown routine serves failed starts, stops
 * and destruction. A separate function takes a single still picture, and a factory makes the
 * streams.
 */
#include "platform/screen/linux/PortalCaptureStream.h"

#include "diagnostics/TextError.h"
#include "platform/screen/linux/FramePool.h"
#include "platform/screen/linux/PipeWireStream.h"

#include <QImage>
#include <QPainter>

#include <chrono>
#include <condition_variable>

namespace {

// The first frame of a started ScreenCast stream comes within about 100 ms; a stream that shows
// nothing for this long is not going to.
constexpr auto firstFrameTimeout = std::chrono::seconds(10);

// Copies `pixels` into `output`, scaled to fit and centred on `background` when the sizes differ.
void compose(const uint8_t *pixels, int bytesPerRow, QSize size, bool opaque, PixelBuffer &output, const QColor &background)
{
    // BGRx leaves the fourth byte undefined, so it is forced to 255; for BGRA nothing is changed.
    // The byte is the top one of a little-endian 32-bit pixel.
    const uint32_t alpha = opaque ? 0xff000000u : 0u;
    if (size == QSize(output.width(), output.height())) {
        const size_t width = size_t(size.width());
        for (int y = 0; y < size.height(); ++y) {
            const uint32_t *__restrict from = reinterpret_cast<const uint32_t *>(pixels + size_t(y) * size_t(bytesPerRow));
            uint32_t *__restrict to = reinterpret_cast<uint32_t *>(output.row(y));
            for (size_t x = 0; x < width; ++x)
                to[x] = from[x] | alpha;
        }
        return;
    }
    const QImage source(pixels, size.width(), size.height(), bytesPerRow, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // A QImage over foreign memory does not copy it, so the painting lands in output directly.
    QImage target(output.data(), output.width(), output.height(), output.bytesPerRow(), QImage::Format_ARGB32_Premultiplied);
    target.fill(background);
    // A 1600 × 900 picture in an 800 × 800 output becomes 800 × 450, drawn at y = (800 - 450) / 2
    // = 175 with background above and below.
    const QSize fitted = size.scaled(target.size(), Qt::KeepAspectRatio);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((target.width() - fitted.width()) / 2, (target.height() - fitted.height()) / 2), fitted), source);
}

int framesPerSecondOf(const StreamConfiguration &configuration)
{
    // Intervals under 1/30 s are raised to it, which caps the rate at 30 and avoids a division by
    // zero. An interval of 1/15 s gives 15; one of 3 s rounds to 0 and becomes 1.
    const double interval = std::max(configuration.minimumFrameInterval, MediaTime(1, 30)).seconds();
    return std::max(1, int(1.0 / interval + 0.5));
}

} // namespace

PortalCaptureStream::PortalCaptureStream(ScreenCastSources &sources, ContentFilter filter, StreamConfiguration configuration,
                                         CaptureStreamDelegate *delegate, SystemAudioSourceMaker makeSystemAudioSource)
    : m_sources(sources), m_filter(std::move(filter)), m_configuration(std::move(configuration)),
      m_makeSystemAudioSource(std::move(makeSystemAudioSource)), m_outputs(*this, delegate)
{
}

PortalCaptureStream::~PortalCaptureStream()
{
    shutDown();
}

void PortalCaptureStream::addStreamOutput(StreamOutputType type, SampleHandler handler, CallbackQueue queue)
{
    m_outputs.add(type, std::move(handler), std::move(queue));
}

// There is no co_await inside, so the whole start, with its waits, runs on the calling thread
// before the task is returned. Errors travel in the task.
QCoro::Task<void> PortalCaptureStream::startCapture()
{
    const bool isStarting = [this] {
        std::lock_guard lock(m_mutex);
        return m_source.has_value();
    }();
    if (m_outputs.isStarted() || isStarting)
        throw TextError(QStringLiteral("The stream has already been started"));
    // The engine starts its stream away from the GUI thread, where the portal's answers arrive.
    std::optional<ScreenCastSources::Source> source = m_sources.sourceForBlocking(m_filter);
    if (!source)
        throw TextError(QStringLiteral("Screen sharing was cancelled"));
    const QSize streamSize = source->stream.size;
    QSize outputSize(m_configuration.width, m_configuration.height);
    // A QSize is empty if either side is zero, so a width of 1280 with a height of 0 is dropped as
    // a whole in favour of the stream's size, or the filter's when that is empty too.
    if (outputSize.isEmpty())
        outputSize = streamSize.isEmpty() ? m_filter.contentRect().size().toSize() : streamSize;
    if (outputSize.isEmpty())
        throw TextError(QStringLiteral("The content to capture has no area"));
    {
        std::lock_guard lock(m_mutex);
        m_source = source;
        m_outputSize = outputSize;
        // Has to exist before the PipeWire stream starts, since receive() discards pictures while
        // there is no pool.
        m_pool = std::make_unique<FramePool>(outputSize, std::max(1, m_configuration.queueDepth));
    }
    m_closedConnection = QObject::connect(source->session.get(), &ScreenCastSession::closed,
                                          [this] { m_outputs.fail(QStringLiteral("The desktop stopped sharing the screen")); });

    m_pipeWire = std::make_unique<PipeWireStream>(
        source->session->openPipeWireRemote(), source->stream.nodeId, framesPerSecondOf(m_configuration),
        [this](const PipeWireStream::Frame &frame) { receive(frame.pixels, frame.bytesPerRow, frame.size, frame.opaque); },
        [this](const QString &error) { m_outputs.fail(error); });
    m_pipeWire->start();
    m_outputs.waitUntil(int64_t(MediaClock::currentHostTime()) + std::chrono::nanoseconds(firstFrameTimeout).count(),
                        [this] { return m_hasFrame.load(); });
    // Recorded as a failure so that the check below handles a timeout like an error from the
    // stream.
    if (!m_hasFrame)
        m_outputs.fail(QStringLiteral("The screen stream sent no picture"));
    if (const std::optional<QString> failure = m_outputs.failure()) {
        shutDown();
        throw TextError(*failure);
    }

    // Started only after the first picture, so the wait for it is not part of the timeline.
    const MediaClock clock = MediaClock::startingAt(int64_t(MediaClock::currentHostTime()));
    if (m_configuration.capturesAudio && m_makeSystemAudioSource) {
        try {
            m_outputs.startSystemAudio(m_makeSystemAudioSource(), clock);
        } catch (const std::exception &) {
            shutDown();
            throw;
        }
    }
    m_outputs.markStarted(clock);
    m_tickThread = std::thread(&PortalCaptureStream::run, this, clock);
    co_return;
}

void PortalCaptureStream::receive(const uint8_t *pixels, int bytesPerRow, QSize size, bool opaque)
{
    std::shared_ptr<PixelBuffer> frame;
    {
        std::lock_guard lock(m_mutex);
        if (!m_pool)
            return;
        frame = m_pool->acquire();
        // Every pooled frame is still held. The staging buffer is made once, on first need, and
        // reused.
        if (!frame && !m_staging)
            m_staging = std::make_unique<PixelBuffer>(m_outputSize.width(), m_outputSize.height());
    }
    // Composed outside the lock: the tick thread only swaps pointers under it.
    if (frame) {
        compose(pixels, bytesPerRow, size, opaque, *frame, m_configuration.backgroundColor);
        std::lock_guard lock(m_mutex);
        // An older frame not yet picked up is replaced and its hold on the pool dropped; an older
        // staged picture is void too.
        m_newest = std::move(frame);
        m_stagingPending = false;
        m_hasFrame = true;
    } else {
        std::lock_guard lock(m_mutex);
        // Composed under the lock, unlike above, because the tick thread copies the staging buffer
        // itself instead of taking over a pointer.
        compose(pixels, bytesPerRow, size, opaque, *m_staging, m_configuration.backgroundColor);
        // Otherwise run() would prefer this older frame. Letting go of it can also free a pooled
        // buffer for the staged picture.
        m_newest.reset();
        m_stagingPending = true;
        m_hasFrame = true;
    }
    m_outputs.wake();
}

void PortalCaptureStream::run(MediaClock clock)
{
    const MediaTime interval = std::max(m_configuration.minimumFrameInterval, MediaTime(1, 30));
    const int64_t intervalNs = interval.convertScale(MediaClock::hostTimescale).value();
    std::shared_ptr<const PixelBuffer> previous;
    int64_t deadline = int64_t(MediaClock::currentHostTime());

    for (;;) {
        auto status = SampleBuffer::FrameStatus::idle;
        std::shared_ptr<const PixelBuffer> pixels;
        if (m_outputs.waitUntil(deadline))
            break;
        {
            std::lock_guard lock(m_mutex);
            const int64_t now = int64_t(MediaClock::currentHostTime());
            // After a stall the missed ticks are skipped instead of delivered in a burst. With 40
            // ms between ticks and a deadline 100 ms ago, missed is 2: the deadline moves on by 80
            // ms, and the tick is 20 ms late.
            if (const int64_t missed = (now - deadline) / intervalNs; missed > 0) {
                m_droppedFrameCount += missed;
                deadline += missed * intervalNs;
            }
            if (m_newest) {
                pixels = previous = std::move(m_newest);
                status = SampleBuffer::FrameStatus::complete;
            } else if (m_stagingPending) {
                std::shared_ptr<PixelBuffer> frame = m_pool->acquire();
                if (frame) {
                    std::copy(m_staging->data(), m_staging->data() + size_t(m_staging->bytesPerRow()) * size_t(m_staging->height()),
                              frame->data());
                    m_stagingPending = false;
                    pixels = previous = std::move(frame);
                    status = SampleBuffer::FrameStatus::complete;
                } else {
                    // The staged picture stays pending for a later tick; this one delivers
                    // nothing.
                    ++m_droppedFrameCount;
                }
            } else {
                pixels = previous;
            }
        }
        // Samples are stamped with the planned time, not the actual one, so their spacing stays a
        // multiple of the interval.
        const int64_t tick = deadline;
        deadline += intervalNs;
        if (!pixels)
            continue;
        SampleBuffer sample = SampleBuffer::video(pixels, {interval, clock.fromHostTime(MediaClock::hostTimeToMediaTime(uint64_t(tick))),
                                                           MediaTime::invalid()});
        sample.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(status)}}});
        m_outputs.deliver(sample, StreamOutputType::screen);
    }
    m_outputs.reportFailure();
}

void PortalCaptureStream::stopCapture(StopCompletion completion)
{
    const bool wasStarted = m_outputs.isStarted();
    shutDown();
    if (!wasStarted)
        completion(QStringLiteral("The stream is not capturing"));
    else
        completion(std::nullopt);
}

// May run more than once: a joined thread, a stopped PipeWire stream and a source already taken
// are skipped. The stop request comes first, so that the tick thread leaves its loop and can be
// joined.
void PortalCaptureStream::shutDown()
{
    m_outputs.requestStop();
    if (m_tickThread.joinable()) {
        // The delegate may stop the stream from the tick thread itself, which is ending anyway.
        if (m_tickThread.get_id() == std::this_thread::get_id())
            m_tickThread.detach();
        else
            m_tickThread.join();
    }
    if (m_pipeWire)
        m_pipeWire->stop();
    m_outputs.stopSystemAudio();
    // Before the session is closed, so that our own close cannot be reported as the desktop ending
    // the sharing.
    QObject::disconnect(m_closedConnection);
    std::optional<ScreenCastSources::Source> source;
    {
        std::lock_guard lock(m_mutex);
        source = std::exchange(m_source, std::nullopt);
    }
    if (source)
        source->session->close();
}

std::optional<MediaClock> PortalCaptureStream::synchronizationClock() const
{
    return m_outputs.clock();
}

PixelBuffer PortalCaptureStream::firstFrame(const ScreenCastSources::Source &source, QSize size, const QColor &background)
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<PixelBuffer> image;
    std::optional<QString> failure;
    PipeWireStream stream(
        source.session->openPipeWireRemote(), source.stream.nodeId, 30,
        [&](const PipeWireStream::Frame &frame) {
            std::lock_guard lock(mutex);
            // Only the first picture counts; later ones until the stop must not overwrite it.
            if (image)
                return;
            const QSize target = size.isEmpty() ? frame.size : size;
            image.emplace(target.width(), target.height());
            compose(frame.pixels, frame.bytesPerRow, frame.size, frame.opaque, *image, background);
            arrived.notify_all();
        },
        [&](const QString &error) {
            std::lock_guard lock(mutex);
            failure = error;
            arrived.notify_all();
        });
    stream.start();
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, firstFrameTimeout, [&] { return image.has_value() || failure.has_value(); }))
        failure = QStringLiteral("The screen stream sent no picture");
    // A handler may be waiting for this mutex while stop() waits for the PipeWire thread, so
    // holding it would deadlock.
    lock.unlock();
    // The handlers refer to local variables, so they must be finished before the function returns.
    stream.stop();
    if (!image)
        throw TextError(failure.value_or(QString()));
    return std::move(*image);
}

PortalCaptureStreamFactory::PortalCaptureStreamFactory(ScreenCastSources &sources,
                                                       PortalCaptureStream::SystemAudioSourceMaker makeSystemAudioSource)
    : m_sources(sources), m_makeSystemAudioSource(std::move(makeSystemAudioSource))
{
}

std::unique_ptr<CaptureStream> PortalCaptureStreamFactory::createStream(const ContentFilter &filter,
                                                                        const StreamConfiguration &configuration,
                                                                        CaptureStreamDelegate *delegate)
{
    // The maker is copied, not moved, so that the factory can equip further streams.
    return std::make_unique<PortalCaptureStream>(m_sources, filter, configuration, delegate, m_makeSystemAudioSource);
}
