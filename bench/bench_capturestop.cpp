// The capture engine's stop after a 60 s 1080p display recording: finishing the temporary file,
// decoding it, encoding it again and mixing the system audio and the microphone into the final
// file. Against ffmpeg doing the same work: decode the same temporary file, mix two raw audio
// tracks of the recording's length and formats, encode with the same settings. Run under
// scripts/test-session.sh; on screen is the moving content of CaptureBenchSupport::MovingContent,
// with a sine in the speaker sink and another in the microphone.
//
// The stop's threads run at a lower priority (nice 10), and so does ffmpeg here. Printed besides
// the totals: the time of each stage the engine reports, the CPU of each group of the stop's
// threads (decoder, conversion, encoder, audio encoder, the engine's queue) and the peak resident
// size, sampled every 50 ms.
//
// CORVANE_BENCH_STOP_RECORDING_SECONDS sets the recording's length (default 60 s).
#include "BenchSupport.h"
#include "CaptureBenchSupport.h"

#include "platform/audio/linux/PulseSystemAudioSource.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace BenchSupport;
using namespace CaptureBenchSupport;

namespace {

// The lower priority the stop's threads take (the platform layer's BackgroundThreads).
constexpr int stopNiceIncrement = 10;

struct RawTrack
{
    PcmFormat format;
    double frequency;
    QString path;
};

// The track as interleaved 32-bit floats, as ffmpeg reads it with -f f32le.
void writeTone(const RawTrack &track, int seconds)
{
    QFile raw(track.path);
    raw.open(QIODevice::WriteOnly);
    const auto frames = int64_t(track.format.sampleRate) * seconds;
    std::vector<float> chunk;
    for (int64_t start = 0; start < frames; start += 4096) {
        chunk.clear();
        for (int64_t f = start; f < std::min(frames, start + 4096); ++f)
            for (int c = 0; c < track.format.channelCount; ++c)
                chunk.push_back(float(0.3 * std::sin(2 * M_PI * track.frequency * double(f) / track.format.sampleRate)));
        raw.write(reinterpret_cast<const char *>(chunk.data()), qint64(chunk.size() * sizeof(float)));
    }
}

void stopRecording(benchmark::State &state)
{
    const int seconds = secondsFromEnvironment("CORVANE_BENCH_STOP_RECORDING_SECONDS", 60);
    RecordingDesktop desktop;
    const ShareableDisplay &display = desktop.display;
    const int width = int(display.frame.width()), height = int(display.frame.height());

    const QString ours = QDir::temp().filePath(QStringLiteral("corvane-bench-capturestop.mp4"));
    const QString temporary = QDir::temp().filePath(QStringLiteral("corvane-bench-capturestop-temporary.mp4"));
    const QString theirs = QDir::temp().filePath(QStringLiteral("corvane-bench-capturestop-ffmpeg.mp4"));
    const std::vector<RawTrack> tracks{
        {PulseSystemAudioSource().format(), 440, QDir::temp().filePath(QStringLiteral("corvane-bench-capturestop-system.f32"))},
        {desktop.media.makeAudioInput()->inputFormat(), 1'250, QDir::temp().filePath(QStringLiteral("corvane-bench-capturestop-mic.f32"))}};
    for (const RawTrack &track : tracks)
        writeTone(track, seconds);

    for (auto _ : state) {
        EngineObserver observer;
        observer.keepTemporaryFileAt = temporary;
        const std::shared_ptr<CaptureEngine> engine =
            QCoro::waitFor(CaptureEngine::create(QUrl::fromLocalFile(ours), ContentFilter::displayExcluding(display, {}, {})));
        engine->setDelegate(&observer);
        QCoro::waitFor(engine->start());
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds{seconds}, &loop, &QEventLoop::quit);
        loop.exec();

        const double cpuBefore = processCpuSeconds(), drawingBefore = desktop.moving.cpuSeconds();
        resetPeakResident();
        const double residentBefore = residentMegabytes();
        const auto started = std::chrono::steady_clock::now();
        ThreadSampler threads;
        QCoro::waitFor(engine->stop());
        threads.stop();
        const double peakMegabytes = peakResidentMegabytes();
        const double ourWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double ourCpu = processCpuSeconds() - cpuBefore - (desktop.moving.cpuSeconds() - drawingBefore);
        if (!observer.completed()) {
            state.SkipWithError("the recording's stop did not complete");
            break;
        }

        QStringList arguments{QStringLiteral("-i"), temporary};
        for (const RawTrack &track : tracks)
            arguments << QStringLiteral("-f") << QStringLiteral("f32le") << QStringLiteral("-ar") << QString::number(track.format.sampleRate)
                      << QStringLiteral("-ac") << QString::number(track.format.channelCount) << QStringLiteral("-i") << track.path;
        arguments << QStringLiteral("-filter_complex")
                  << QStringLiteral("[0:v]format=bgra[v];[1:a][2:a]amix=inputs=2:normalize=0,aresample=44100,aformat=channel_layouts=stereo[a]")
                  << QStringLiteral("-map") << QStringLiteral("[v]") << QStringLiteral("-map") << QStringLiteral("[a]")
                  << x264Arguments(engineVideoSettings(width, height)) << QStringLiteral("-c:a") << QStringLiteral("aac")
                  << QStringLiteral("-b:a") << QStringLiteral("128k") << theirs;
        const auto ffmpegStarted = std::chrono::steady_clock::now();
        const double ffmpegCpu = runFfmpeg(arguments, {}, stopNiceIncrement);
        const double ffmpegWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - ffmpegStarted).count();

        reportAgainstFfmpeg(state, ourCpu, ffmpegCpu, seconds / ourWall);
        state.counters["wall_s"] = ourWall;
        state.counters["ffmpeg_wall_s"] = ffmpegWall;
        state.counters["wall_ratio"] = ourWall / ffmpegWall;
        state.counters["peak_MB"] = peakMegabytes;
        std::printf("stop of a %d s 1080p recording: %.1f s wall (%d cores here), ffmpeg %.1f s, ratio %.2f (target <= 0.6); "
                    "%.1f CPU s against %.1f, ratio %.2f (target <= 1); %.1fx real time (ffmpeg %.1fx); peak %.0f MB during the stop "
                    "(target <= 350 MB; %.0f MB resident when it began, %.0f MB sampled peak)\n",
                    seconds, ourWall, int(std::thread::hardware_concurrency()), ffmpegWall, ourWall / ffmpegWall, ourCpu, ffmpegCpu,
                    ourCpu / ffmpegCpu, seconds / ourWall, seconds / ffmpegWall, peakMegabytes, residentBefore,
                    threads.peakResidentMegabytes());
        observer.printStageTimes();
        for (const auto &[name, cpu] : threads.cpuSecondsByName())
            if (cpu >= 0.05)
                std::printf("  threads %-16s %7.2f CPU s\n", name.c_str(), cpu);
        printLoad();
    }
    for (const QString &path : {ours, temporary, theirs, tracks[0].path, tracks[1].path})
        QFile::remove(path);
}

} // namespace

BENCHMARK(stopRecording)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
