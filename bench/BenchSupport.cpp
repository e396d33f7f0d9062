/*
 * Gives the media benchmarks their input and their yardsticks. screenFrames() and videoSettings()
 * describe the same 1080p picture, one as pixels and one as encoder settings, and x264Arguments()
 * turns such settings into ffmpeg options. CPU figures come from getrusage, resident size and load
 * from /proc. runFfmpeg() takes the children's CPU clock before and after its process, so its
 * result rests on the process having been waited for.
 */
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <future>
#include <thread>
#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

namespace BenchSupport {

std::vector<std::shared_ptr<const PixelBuffer>> screenFrames(int count)
{
    std::vector<std::shared_ptr<const PixelBuffer>> frames;
    for (int index = 0; index < count; ++index) {
        // The same text on every frame: a screen changes in places, not everywhere at once.
        uint32_t noise = 12345;
        // Each frame gets a buffer of its own, so frames already in the vector stay unchanged
        // while the next is drawn.
        auto pixels = std::make_shared<PixelBuffer>(width, height);
        const int windowX = 200 + index * 20;
        for (int y = 0; y < height; ++y) {
            uint8_t *row = pixels->row(y);
            for (int x = 0; x < width; ++x) {
                uint8_t *pixel = row + x * 4;
                const bool inWindow = x >= windowX && x < windowX + 800 && y >= 150 && y < 750;
                // Rows of 18 pixels alternate between text and blank, and a 7-pixel gap opens
                // every 63 pixels as between words.
                const bool textLine = (y / 18) % 2 == 0 && (x / 7) % 9 != 0;
                // Advanced for pixels outside the window too, so a pixel's noise depends on its
                // position alone and the text stays put while the window's edges move. The
                // unsigned product wraps by design of the type.
                noise = noise * 1664525u + 1013904223u;
                // The top four bits run from 0 to 15; 7 to 15 give dark ink, so about 9 in 16
                // pixels of a text line are dark.
                const uint8_t ink = textLine && (noise >> 28) > 6 ? 40 : 235;
                // Both gradients fit a byte: at most 90 + 1079 / 12 = 179 here and 60 + 1919 / 16
                // = 179 below.
                pixel[0] = inWindow ? ink : uint8_t(90 + y / 12);
                pixel[1] = inWindow ? ink : uint8_t(60 + x / 16);
                pixel[2] = inWindow ? ink : 70;
                pixel[3] = 255;
            }
        }
        frames.push_back(std::move(pixels));
    }
    return frames;
}

VideoSettings videoSettings()
{
    VideoSettings settings;
    settings.width = width;
    settings.height = height;
    settings.averageBitRate = 6'000'000;
    settings.colorProperties = {VideoColor::itur709, VideoColor::itur709, VideoColor::itur709};
    return settings;
}

namespace {

double seconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage);
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage);
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes.
    return double(usage.ru_maxrss) / 1024.0;
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    statm.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: 25,600 pages of 4,096 bytes make 100 MB. An
    // unreadable file leaves one empty field and gives 0.
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

void printLoad()
{
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    loadAverage.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = loadAverage.readAll().split(' ');
    std::printf("load average %s %s %s on %d cores\n", fields.value(0).constData(), fields.value(1).constData(), fields.value(2).constData(),
                int(std::thread::hardware_concurrency()));
}

QStringList x264Arguments(const VideoSettings &settings)
{
    return {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-crf"),
            QStringLiteral("23"), QStringLiteral("-maxrate"), QString::number(settings.averageBitRate), QStringLiteral("-bufsize"),
            QString::number(settings.averageBitRate * 2), QStringLiteral("-g"), QString::number(settings.maxKeyFrameInterval),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-colorspace"), QStringLiteral("bt709"),
            QStringLiteral("-color_primaries"), QStringLiteral("bt709"), QStringLiteral("-color_trc"), QStringLiteral("bt709")};
}

// nice replaces itself with ffmpeg, so input, exit code and CPU time are ffmpeg's own in both
// branches. Throws when the process does not start or exits with an error.
double runFfmpeg(const QStringList &arguments, const std::function<void(QIODevice &)> &writeInput, int niceIncrement)
{
    const double before = childrenCpuSeconds();
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList ffmpegArguments = QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments;
    if (niceIncrement > 0)
        ffmpeg.start(QStringLiteral("nice"), QStringList{QStringLiteral("-n"), QString::number(niceIncrement), QStringLiteral("ffmpeg")} + ffmpegArguments);
    else
        ffmpeg.start(QStringLiteral("ffmpeg"), ffmpegArguments);
    if (!ffmpeg.waitForStarted())
        throw std::runtime_error("ffmpeg did not start");
    if (writeInput) {
        writeInput(ffmpeg);
        // The end of input tells ffmpeg that no more frames come; without it the wait below, which
        // has no timeout, could last forever.
        ffmpeg.closeWriteChannel();
    }
    ffmpeg.waitForFinished(-1);
    if (ffmpeg.exitCode() != 0)
        throw std::runtime_error("ffmpeg failed");
    // The children's clock counts a process only once it has been waited for, so this must follow
    // waitForFinished(). Any other child reaped during the call is counted as well.
    return childrenCpuSeconds() - before;
}

void waitForFinish(AssetWriter &writer)
{
    std::promise<void> done;
    // The lambda refers to the local promise, which the wait below keeps alive. That wait runs no
    // event loop, so the completion must not depend on this thread's.
    writer.finishWriting([&] { done.set_value(); });
    done.get_future().wait();
}

void reportAgainstFfmpeg(benchmark::State &state, double cpuSeconds, double ffmpegCpuSeconds, double realTimeFactor)
{
    state.counters["cpu_s"] = cpuSeconds;
    state.counters["ffmpeg_cpu_s"] = ffmpegCpuSeconds;
    // Below 1 means less CPU than ffmpeg: 3 s against 4 s gives 0.75.
    state.counters["cpu_ratio"] = cpuSeconds / ffmpegCpuSeconds;
    state.counters["realtime_factor"] = realTimeFactor;
}

int runBenchmarks(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchSupport
