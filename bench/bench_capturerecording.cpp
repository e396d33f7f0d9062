// A 1080p30 display recording through the capture engine (X11 display stream, system audio,
// microphone, FFmpeg writer) against `ffmpeg -f x11grab ... -c:v libx264` with the same settings
// recording the same display for the same time, in the same run. Run under scripts/test-session.sh.
//
// On screen during both recordings: a 1280×720 window redrawn at 30 fps with a scrolling band of
// colour, scrolling lines of text-like words and a sweeping red square (MovingContent), over the
// window manager's desktop. A 440 Hz sine plays into the speaker sink and a 1,250 Hz sine into the
// microphone. The drawing thread's CPU is taken out of ours; ffmpeg records video only, since the
// engine encodes no audio while it records (the mix is encoded at the stop, which is not counted).
//
// On a larger screen (CORVANE_TEST_SCREEN_SIZE=3840x2160 scripts/test-session.sh ...) the engine
// records at its encoded size, 1920 × 1080, and ffmpeg scales to it as well (its scale filter).
//
// CORVANE_BENCH_RECORDING_SECONDS sets the length (default 300 s).
//
// On the GNOME Wayland test desktop (CORVANE_TEST_SCREEN_SIZE=1920x1080 scripts/test-session.sh
// gnome ...) the same content, an XWayland window there, is recorded through the ScreenCast portal
// and PipeWire, then through the X11 stream of XWayland, for the same time (default 60 s); before
// that, five sessions restored from the portal's token measure the time from Start's answer to the
// stream's first frame. The first run answers the desktop's dialog through its accessibility tree.
#include "BenchSupport.h"
#include "CaptureBenchSupport.h"

#include "platform/linux/ScreenShareDialog.h"
#include "platform/screen/linux/PortalCaptureStream.h"
#include "platform/screen/linux/ScreenCastSources.h"
#include "platform/screen/linux/X11CaptureStream.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace BenchSupport;
using namespace CaptureBenchSupport;

namespace {

void runEventsFor(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds{seconds}, &loop, &QEventLoop::quit);
    loop.exec();
}

void recordDisplay(benchmark::State &state)
{
    const int seconds = secondsFromEnvironment("CORVANE_BENCH_RECORDING_SECONDS", 300);
    const RecordingDesktop desktop;
    const ShareableDisplay &display = desktop.display;
    const int width = int(display.frame.width()), height = int(display.frame.height());
    runEventsFor(1);

    const QString ours = QDir::temp().filePath(QStringLiteral("corvane-bench-recording.mp4"));
    const QString theirs = QDir::temp().filePath(QStringLiteral("corvane-bench-recording-ffmpeg.mp4"));
    for (auto _ : state) {
        EngineObserver observer;
        const std::shared_ptr<CaptureEngine> engine =
            QCoro::waitFor(CaptureEngine::create(QUrl::fromLocalFile(ours), ContentFilter::displayExcluding(display, {}, {})));
        engine->setDelegate(&observer);

        const double cpuBefore = processCpuSeconds(), drawingBefore = desktop.moving.cpuSeconds();
        QCoro::waitFor(engine->start());
        runEventsFor(seconds);
        const double ourCpu = processCpuSeconds() - cpuBefore - (desktop.moving.cpuSeconds() - drawingBefore);
        const int dropped = engine->streamOutput().droppedFrameCount();
        const int64_t droppedByStream = static_cast<X11CaptureStream &>(*desktop.streams.lastStream()).droppedFrameCount();
        const double recorded = engine->streamOutput().lastSampleCMTime().seconds();
        const size_t queuePeak = desktop.media.recordingQueuePeak(), queueCapacity = desktop.media.recordingQueueCapacity();
        QCoro::waitFor(engine->stop());
        if (!observer.completed())
            state.SkipWithError("the recording's stop did not complete");

        const QSize encoded = CaptureEngine::scaledVideoSize(ContentFilter::displayExcluding(display, {}, {}), 1920, 1080);
        const VideoSettings settings = engineVideoSettings(encoded.width(), encoded.height());
        QStringList scaling;
        if (encoded != QSize(width, height))
            scaling << QStringLiteral("-vf") << QStringLiteral("scale=%1:%2").arg(encoded.width()).arg(encoded.height());
        const double ffmpegCpu =
            runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"), QString::number(fps),
                                  QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(width).arg(height), QStringLiteral("-i"),
                                  qEnvironmentVariable("DISPLAY"), QStringLiteral("-t"), QString::number(seconds)} +
                      scaling + x264Arguments(settings) + QStringList{QStringLiteral("-f"), QStringLiteral("mp4"), theirs});

        reportAgainstFfmpeg(state, ourCpu, ffmpegCpu, 1.0);
        state.counters["droppedFrameCount"] = dropped;
        state.counters["dropped_by_stream"] = double(droppedByStream);
        state.counters["recorded_s"] = recorded;
        state.counters["queue_peak_frames"] = double(queuePeak);
        std::printf("display %dx%d recording at %dx%d, 30 fps, for %d s: droppedFrameCount %d (target 0), %lld more dropped by the stream; "
                    "encoder queue peak %zu of %zu 4:2:0 frames; %.1f CPU s against ffmpeg x11grab + libx264 %.1f CPU s, "
                    "ratio %.2f (target < 1.0)\n",
                    width, height, encoded.width(), encoded.height(), seconds, dropped, static_cast<long long>(droppedByStream), queuePeak, queueCapacity, ourCpu, ffmpegCpu,
                    ourCpu / ffmpegCpu);
        printLoad();
    }
    QFile::remove(ours);
    QFile::remove(theirs);
}

// What one engine recording of the Wayland mode measured.
struct RecordingFigures
{
    double cpuSeconds = 0;
    int droppedByEngine = 0;
    int64_t droppedByStream = 0;
    double recordedSeconds = 0;
    double residentAtFiveSeconds = 0;
    double residentAtEnd = 0;
    double peakResident = 0;
};

// Records `filter` through `streams` for `seconds`, sampling the resident size every second.
template <typename Stream>
RecordingFigures recordThrough(CaptureStreamFactory &streams, const RecordingDesktop &desktop, const ContentFilter &filter, int seconds,
                               const QString &path)
{
    RememberingStreamFactory remembering(streams);
    const PlatformService<CaptureStreamFactory>::Installation installed(&remembering);
    RecordingFigures figures;
    EngineObserver observer;
    const std::shared_ptr<CaptureEngine> engine = QCoro::waitFor(CaptureEngine::create(QUrl::fromLocalFile(path), filter));
    engine->setDelegate(&observer);

    resetPeakResident();
    const double cpuBefore = processCpuSeconds(), drawingBefore = desktop.moving.cpuSeconds();
    QCoro::waitFor(engine->start());
    std::vector<double> resident;
    QTimer sampling;
    QObject::connect(&sampling, &QTimer::timeout, [&resident] { resident.push_back(residentMegabytes()); });
    sampling.start(1000);
    runEventsFor(seconds);
    sampling.stop();
    figures.cpuSeconds = processCpuSeconds() - cpuBefore - (desktop.moving.cpuSeconds() - drawingBefore);
    figures.droppedByEngine = engine->streamOutput().droppedFrameCount();
    figures.droppedByStream = static_cast<Stream &>(*remembering.lastStream()).droppedFrameCount();
    figures.recordedSeconds = engine->streamOutput().lastSampleCMTime().seconds();
    figures.peakResident = peakResidentMegabytes();
    figures.residentAtFiveSeconds = resident.size() >= 5 ? resident[4] : 0;
    figures.residentAtEnd = resident.empty() ? 0 : resident.back();
    QCoro::waitFor(engine->stop());
    if (!observer.completed())
        throw std::runtime_error("the recording's stop did not complete");
    QFile::remove(path);
    return figures;
}

void printFigures(const char *path, const RecordingFigures &figures, int seconds)
{
    std::printf("%s, %d s: droppedFrameCount %d (target 0), %lld more dropped by the stream, %.1f s recorded; %.1f CPU s; "
                "resident %.0f MB at 5 s, %.0f MB at the end, peak %.0f MB\n",
                path, seconds, figures.droppedByEngine, static_cast<long long>(figures.droppedByStream), figures.recordedSeconds,
                figures.cpuSeconds, figures.residentAtFiveSeconds, figures.residentAtEnd, figures.peakResident);
}

// As the picker asks: the dialog then has a tab for displays, which its answerer chooses.
constexpr uint32_t sharedTypes = ScreenCastCapabilities::monitor | ScreenCastCapabilities::window;

void recordPortalDisplay(benchmark::State &state)
{
    const int seconds = secondsFromEnvironment("CORVANE_BENCH_RECORDING_SECONDS", 60);
    ScreenCastSources sources;
    // The first session of a fresh settings file asks through the dialog; the rest restore it.
    {
        ScreenShareDialog dialog(ScreenShareDialog::Answer::shareMonitor);
        if (!QCoro::waitFor(sources.start(QStringLiteral("display"), sharedTypes))) {
            state.SkipWithError("the desktop's dialog was cancelled");
            return;
        }
    }
    RecordingDesktop desktop;
    PortalCaptureStreamFactory portalStreams(sources, [] { return std::make_unique<PulseSystemAudioSource>(); });
    const ShareableDisplay &display = desktop.display;
    const QString path = QDir::temp().filePath(QStringLiteral("corvane-bench-wayland-recording.mp4"));
    runEventsFor(1);

    for (auto _ : state) {
        std::vector<double> firstFrameMs, sessionMs;
        for (int trial = 0; trial < 5; ++trial) {
            const auto asked = std::chrono::steady_clock::now();
            std::optional<ScreenCastSources::Source> restored = QCoro::waitFor(sources.start(QStringLiteral("display"), sharedTypes));
            const auto started = std::chrono::steady_clock::now();
            if (!restored) {
                state.SkipWithError("a restored session showed the dialog");
                return;
            }
            PortalCaptureStream::firstFrame(*restored, {}, Qt::black);
            const auto shown = std::chrono::steady_clock::now();
            firstFrameMs.push_back(std::chrono::duration<double, std::milli>(shown - started).count());
            sessionMs.push_back(std::chrono::duration<double, std::milli>(started - asked).count());
        }
        std::sort(firstFrameMs.begin(), firstFrameMs.end());
        std::sort(sessionMs.begin(), sessionMs.end());

        std::optional<ScreenCastSources::Source> recorded = QCoro::waitFor(sources.start(QStringLiteral("display"), sharedTypes));
        if (!recorded) {
            state.SkipWithError("a restored session showed the dialog");
            return;
        }
        const QSize streamSize = recorded->stream.size;
        const ShareableDisplay picked{sources.keep(*recorded), QRectF(QPointF(0, 0), QSizeF(streamSize)), 1.0};
        recorded.reset();
        RecordingFigures portal, x11;
        try {
            portal = recordThrough<PortalCaptureStream>(portalStreams, desktop, ContentFilter::displayExcluding(picked, {}, {}), seconds, path);
            x11 = recordThrough<X11CaptureStream>(desktop.x11Streams, desktop, ContentFilter::displayExcluding(display, {}, {}), seconds, path);
        } catch (const std::exception &failure) {
            state.SkipWithError(failure.what());
            return;
        }

        state.counters["droppedFrameCount"] = portal.droppedByEngine;
        state.counters["dropped_by_stream"] = double(portal.droppedByStream);
        state.counters["cpu_s"] = portal.cpuSeconds;
        state.counters["x11_cpu_s"] = x11.cpuSeconds;
        state.counters["first_frame_ms"] = firstFrameMs[firstFrameMs.size() / 2];
        state.counters["peak_resident_mb"] = portal.peakResident;
        std::printf("portal stream %dx%d recorded at 30 fps; Start answered to first frame: median %.0f ms, worst %.0f ms "
                    "(target 300 ms); CreateSession to Start answered: median %.0f ms\n",
                    streamSize.width(), streamSize.height(), firstFrameMs[firstFrameMs.size() / 2], firstFrameMs.back(),
                    sessionMs[sessionMs.size() / 2]);
        printFigures("portal and PipeWire", portal, seconds);
        printFigures("X11 stream of XWayland, same content", x11, seconds);
        std::printf("CPU portal / X11: %.2f (target <= 1.0)\n", portal.cpuSeconds / x11.cpuSeconds);
        printLoad();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        benchmark::RegisterBenchmark("recordDisplay", recordDisplay)->Iterations(1)->Unit(benchmark::kSecond);
    else
        benchmark::RegisterBenchmark("recordPortalDisplay", recordPortalDisplay)->Iterations(1)->Unit(benchmark::kSecond);
    return runBenchmarks(argc, argv);
}
