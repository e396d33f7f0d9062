// Encoding 60 s of 1080p30 BGRA screen frames: the writer's CPU time against ffmpeg's command line
// encoding the same raw frames with the same libx264 settings, in the same run.
#include "BenchSupport.h"

#include "platform/mediafiles/linux/LinuxMediaFactory.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace BenchSupport;

namespace {

constexpr int seconds = 60;
// At 30 frames per second this comes to 60 * 30 = 1800 frames, the number both encoders are fed.
constexpr int frameCount = seconds * fps;

void encodeScreenFrames(benchmark::State &state)
{
    // Asks for one second's worth of frames; both loops pick frame i % fps, so the same second is
    // repeated 60 times and a minute of raw video never has to be held in memory.
    const auto frames = screenFrames(fps);
    const VideoSettings settings = videoSettings();
    const QString ours = QDir::temp().filePath(QStringLiteral("corvane-bench-encoder.mp4"));
    const QString theirs = QDir::temp().filePath(QStringLiteral("corvane-bench-encoder-ffmpeg.mp4"));
    LinuxMediaFactory factory;

    for (auto _ : state) {
        const double before = processCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        auto writer = factory.makeAssetWriter(ours);
        auto input = factory.makeWriterInput(settings);
        writer->add(input);
        writer->startWriting();
        writer->startSession(MediaTime::zero());
        for (int i = 0; i < frameCount; ++i) {
            // Polls until the input takes another frame. The pauses cost hardly any CPU time but
            // do count towards ourWall.
            while (!input->isReadyForMoreMediaData())
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            // Each frame lasts 1/fps and is shown at i/fps, so frame 45 at 30 fps starts at 1.5 s.
            // The decode time is left invalid.
            input->append(SampleBuffer::video(frames[size_t(i % fps)], {MediaTime(1, fps), MediaTime(i, fps), MediaTime::invalid()}));
        }
        input->markAsFinished();
        writer->endSession(MediaTime(frameCount - 1, fps));
        // The clocks are read only after this wait; reading them earlier would leave out encoding
        // that is still going on after the last append.
        waitForFinish(*writer);
        const double ourCpu = processCpuSeconds() - before;
        const double ourWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        // Raw video on standard input has no header, so ffmpeg must be told pixel format, size and
        // rate before -i.
        const QStringList arguments = QStringList{QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
                                                  QStringLiteral("-s"), QStringLiteral("%1x%2").arg(width).arg(height), QStringLiteral("-r"),
                                                  QString::number(fps), QStringLiteral("-i"), QStringLiteral("-")}
            + x264Arguments(settings) + QStringList{theirs};
        const double ffmpegCpu = runFfmpeg(arguments, [&](QIODevice &stdinOfFfmpeg) {
            for (int i = 0; i < frameCount; ++i) {
                const PixelBuffer &pixels = *frames[size_t(i % fps)];
                // Writes whole rows as they lie in memory. ffmpeg expects exactly width * 4 bytes
                // a row, 7680 for 1920 pixels, so the frames must have no row padding.
                stdinOfFfmpeg.write(reinterpret_cast<const char *>(pixels.data()), qint64(pixels.bytesPerRow()) * pixels.height());
                // Drains the pipe after each frame. A frame is about 8.3 MB, and QIODevice would
                // otherwise buffer up to 1800 of them in this process.
                while (stdinOfFfmpeg.bytesToWrite() > 0)
                    stdinOfFfmpeg.waitForBytesWritten(-1);
            }
        });

        reportAgainstFfmpeg(state, ourCpu, ffmpegCpu, seconds / ourWall);
        std::printf("encode 60 s 1080p30: writer %.1f CPU s, ffmpeg %.1f CPU s, ratio %.2f (target <= 1.1), %.1fx real time\n", ourCpu,
                    ffmpegCpu, ourCpu / ffmpegCpu, seconds / ourWall);
    }
    QFile::remove(ours);
    QFile::remove(theirs);
}

} // namespace

BENCHMARK(encodeScreenFrames)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
