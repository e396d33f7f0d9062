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
#include "BenchSupport.h"
#include "CaptureBenchSupport.h"

#include "platform/screen/linux/X11CaptureStream.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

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

} // namespace

BENCHMARK(recordDisplay)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
