/*
 * Builds synthetic video frames and sine buffers to feed a writer, and checks the resulting files
 * by running ffprobe and ffmpeg as child processes. The read-back helpers turn the tools' standard
 * output into strings, numbers or samples, mostly through run(), which blocks the caller. Work for
 * the GUI thread goes through mainQueue(), whose order of delivery passMainQueue() relies on. A
 * tone made by tone() can be measured after encoding by passing decodeAudio()'s samples to
 * toneLevel().
 */
#include "MediaTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMetaObject>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

namespace MediaTestSupport {

SampleBuffer frame(int width, int height, int index, int fps)
{
    auto pixels = std::make_shared<PixelBuffer>(width, height);
    // The bar moves 8 pixels per frame and wraps at the width: at width 320, index 41 gives 328 %
    // 320 = 8. The width must not be zero.
    const int bar = (index * 8) % width;
    for (int y = 0; y < height; ++y) {
        uint8_t *row = pixels->row(y);
        for (int x = 0; x < width; ++x) {
            const bool onBar = x >= bar && x < bar + 16;
            // The casts keep the low eight bits, so index 86 gives 258 and stores 2, and the
            // gradients repeat every 256 pixels.
            row[x * 4 + 0] = onBar ? 255 : uint8_t(index * 3);
            row[x * 4 + 1] = onBar ? 255 : uint8_t(y);
            row[x * 4 + 2] = onBar ? 255 : uint8_t(x);
            row[x * 4 + 3] = 255;
        }
    }
    return SampleBuffer::video(pixels, {MediaTime(1, fps), MediaTime(index, fps), MediaTime::invalid()});
}

// The phase comes from offset + f, so consecutive buffers join without a jump when each offset is
// the sum of the earlier frame counts: 0, 1024, 2048 for buffers of 1024.
PcmBuffer tone(double sampleRate, int channels, double frequency, uint32_t frames, int64_t offset)
{
    auto buffer = PcmBuffer::create(PcmFormat::standard(sampleRate, channels), frames);
    buffer->setFrameLength(frames);
    for (int c = 0; c < channels; ++c) {
        float *samples = buffer->floatChannelData(c);
        for (uint32_t f = 0; f < frames; ++f)
            samples[f] = float(0.5 * std::sin(2 * M_PI * frequency * double(offset + f) / sampleRate));
    }
    return std::move(*buffer);
}

CallbackQueue mainQueue()
{
    QObject *context = QCoreApplication::instance();
    // A queued call never runs inside the submitting call, even on the GUI thread. The application
    // object is looked up when the queue is made, so it must exist by then.
    return [context](std::function<void()> closure) { QMetaObject::invokeMethod(context, std::move(closure), Qt::QueuedConnection); };
}

void passMainQueue()
{
    QEventLoop passed;
    // The quit is posted behind the closures already waiting, so the loop ends only after they
    // have run.
    mainQueue()([&passed] { passed.quit(); });
    passed.exec();
}

bool finishWriting(AssetWriter &writer, int timeoutMs)
{
    // The callback shares ownership of the promise, since it may still come after a timeout has
    // ended this function. The wait runs no event loop, so the completion has to come from another
    // thread.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    writer.finishWriting([done] { done->set_value(); });
    return finished.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
}

QByteArray run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120'000);
    if (exitCode)
        *exitCode = process.exitCode();
    // Only standard output is returned, so messages on standard error cannot mix with the values
    // that callers parse.
    return process.readAllStandardOutput();
}

QString probeStream(const QString &path, const QString &streamSelector, const QString &entries)
{
    return QString::fromUtf8(run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                                               streamSelector, QStringLiteral("-show_entries"), QStringLiteral("stream=") + entries,
                                                               QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path}));
}

double probeDuration(const QString &path)
{
    // Without the section name the output is a bare number, such as 2.500000. Output that is empty
    // or not a number becomes 0.
    return run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})
        .trimmed()
        .toDouble();
}

QString decodingErrors(const QString &path)
{
    QProcess ffmpeg;
    // ffmpeg writes its diagnostics to standard error, so the channels are merged to catch them.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-f"),
                                           QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120'000))
        return QStringLiteral("ffmpeg did not finish");
    const QString said = QString::fromUtf8(ffmpeg.readAll()).trimmed();
    // A failing exit code makes the result non-empty even when ffmpeg printed nothing.
    return ffmpeg.exitCode() == 0 ? said : said + QStringLiteral(" (exit code %1)").arg(ffmpeg.exitCode());
}

std::vector<double> videoFrameTimes(const QString &path)
{
    const QByteArray listed = run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                                              QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                                              QStringLiteral("frame=best_effort_timestamp_time"), QStringLiteral("-of"),
                                                              QStringLiteral("csv=p=0"), path});
    std::vector<double> times;
    for (const QByteArray &line : listed.split('\n')) {
        // The newline after the last entry leaves an empty piece, which would otherwise count as a
        // frame at 0.
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    }
    std::sort(times.begin(), times.end());
    return times;
}

QStringList threadNames(const QString &prefix)
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread may end between the listing and this open, so a missing entry is skipped. Linux
        // keeps at most 15 characters of a name, so a longer prefix matches nothing.
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        if (name.startsWith(prefix))
            names << name;
    }
    return names;
}

std::vector<float> decodeAudio(const QString &path, int sampleRate)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                                           QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                                           QString::number(sampleRate), QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    // Bytes after the last whole float are dropped: 10 bytes give 2 samples.
    std::vector<float> samples(size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

double toneLevel(const std::vector<float> &samples, int sampleRate, double frequency, double from, double to)
{
    // At 44100 Hz, 0.5 to 1.0 selects samples 22050 to 44099. The end is cut to the samples
    // present, and an empty window yields 0.
    const auto begin = size_t(std::max(0.0, from * sampleRate));
    const auto end = std::min(samples.size(), size_t(to * sampleRate));
    if (end <= begin)
        return 0;
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / sampleRate);
    double previous = 0, beforePrevious = 0;
    for (size_t i = begin; i < end; ++i) {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // Scaling by 2 / N turns the magnitude into an amplitude, so a tone() signal reads about 0.5
    // at its own frequency. Rounding can push the power slightly below zero, which the clamp keeps
    // from becoming NaN.
    return 2 * std::sqrt(std::max(0.0, power)) / double(end - begin);
}

} // namespace MediaTestSupport
