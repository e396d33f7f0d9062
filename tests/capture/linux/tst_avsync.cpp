#include "../CaptureFakes.h"
#include "platform/MediaTestSupport.h"
#include "platform/linux/X11TestWindow.h"

#include "capture/ScreenRecorder.h"
#include "platform/media/MediaClock.h"
#include "platform/mediafiles/linux/LinuxMediaFactory.h"
#include "platform/audio/linux/PulseCaptureDeviceAuthorization.h"
#include "platform/audio/linux/PulseSystemAudioSource.h"
#include "platform/screen/linux/X11CaptureStream.h"
#include "platform/screen/linux/X11ShareableContent.h"

#include <pulse/simple.h>

#include <QApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace MediaTestSupport;

namespace {

constexpr int beepRate = 48'000;
constexpr double beepFrequency = 1'000;
constexpr double beepSeconds = 0.2;
constexpr uint32_t dark = 0x202020;
constexpr uint32_t white = 0xffffff;

std::chrono::steady_clock::time_point steadyTimeOf(uint64_t hostTime)
{
    // The host clock is CLOCK_MONOTONIC, which std::chrono::steady_clock reads too.
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(hostTime));
}

// A low-latency playback stream into a PulseAudio sink that plays silence until asked for a beep,
// and knows from the server's latency when the beep's first sample is played.
class BeepPlayer : public QObject
{
    Q_OBJECT

public:
    explicit BeepPlayer(const QByteArray &sink)
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, beepRate, 1};
        pa_buffer_attr attributes{};
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(pa_usec_to_bytes(20'000, &spec));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        m_stream = pa_simple_new(nullptr, "Corvane tests", PA_STREAM_PLAYBACK, sink.constData(), "Beep", &spec, nullptr, &attributes, nullptr);
        if (m_stream)
            m_thread = std::thread([this] { run(); });
    }
    ~BeepPlayer()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_stream)
            pa_simple_free(m_stream);
    }

    // A sink that has just woken up renders far ahead at first; once the latency has stayed low
    // for a second, samples written are played a few milliseconds later.
    bool waitUntilSettled()
    {
        const auto settledFor = [this] {
            const uint64_t since = m_lowLatencySince.load();
            return since && MediaClock::currentHostTime() - since > 1'000'000'000;
        };
        return m_stream && waitForSignalUntil(this, &BeepPlayer::latencyMeasured, settledFor, 20'000);
    }

    // Writes the beep next; returns the host time at which its first sample is played.
    uint64_t beep()
    {
        std::unique_lock lock(m_mutex);
        m_beepAt.reset();
        m_beepRequested = true;
        m_beepWritten.wait(lock, [this] { return m_beepAt.has_value(); });
        return *m_beepAt;
    }

signals:
    // From the player's thread, every few milliseconds.
    void latencyMeasured();

private:
    void run()
    {
        std::vector<float> silence(beepRate / 200, 0.0f); // 5 ms
        std::vector<float> beep(size_t(beepRate * beepSeconds));
        for (size_t i = 0; i < beep.size(); ++i)
            beep[i] = float(0.5 * std::sin(2 * M_PI * beepFrequency * double(i) / beepRate));
        while (!m_stopping) {
            const pa_usec_t latency = pa_simple_get_latency(m_stream, nullptr);
            const uint64_t now = MediaClock::currentHostTime();
            if (latency == pa_usec_t(-1) || latency > 60'000)
                m_lowLatencySince = 0;
            else if (!m_lowLatencySince.load())
                m_lowLatencySince = now;
            emit latencyMeasured();
            bool beepNext = false;
            {
                std::lock_guard lock(m_mutex);
                if (m_beepRequested) {
                    // Its first sample goes in right now; writing the rest waits for the sink.
                    m_beepRequested = false;
                    m_beepAt = now + latency * 1000;
                    beepNext = true;
                }
            }
            m_beepWritten.notify_all();
            const std::vector<float> &next = beepNext ? beep : silence;
            if (pa_simple_write(m_stream, next.data(), next.size() * sizeof(float), nullptr) < 0)
                return;
        }
    }

    pa_simple *m_stream = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    std::atomic<uint64_t> m_lowLatencySince = 0;
    std::mutex m_mutex;
    std::condition_variable m_beepWritten;
    bool m_beepRequested = false;
    std::optional<uint64_t> m_beepAt;
};

class NoPermissionsWindow : public PermissionsWindowPresenter
{
public:
    void showPermissionsWindow() override {}
};

// Presentation time of the first frame that is mostly white, or -1.
double firstWhiteFrame(const QString &path)
{
    const QByteArray frames = run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                             QStringLiteral("-i"), QStringLiteral("movie=%1,signalstats").arg(path),
                                                             QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time:frame_tags=lavfi.signalstats.YAVG"),
                                                             QStringLiteral("-of"), QStringLiteral("csv=p=0")});
    for (const QByteArray &line : frames.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() == 2 && fields[1].toDouble() > 180)
            return fields[0].toDouble();
    }
    return -1;
}

// Time at which the audio first reaches half the level of its loudest millisecond, or -1.
double beepOnset(const QString &path)
{
    constexpr int rate = 44'100;
    constexpr int window = rate / 1000;
    const std::vector<float> audio = decodeAudio(path, rate);
    std::vector<double> levels;
    for (size_t start = 0; start + window <= audio.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i)
            sum += double(audio[i]) * audio[i];
        levels.push_back(std::sqrt(sum / window));
    }
    if (levels.empty())
        return -1;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    if (loudest < 0.05)
        return -1;
    const auto onset = std::find_if(levels.begin(), levels.end(), [&](double level) { return level >= loudest / 2; });
    const double audioStart = probeStream(path, QStringLiteral("a:0"), QStringLiteral("start_time")).section(u'=', 1).toDouble();
    return audioStart + double(onset - levels.begin()) * window / rate;
}

} // namespace

// Sound and picture in step: a window turns white at the moment a beep is played, and the final
// file shows the white frame where the beep starts, within a frame (33 ms at 30 frames a second).
class AvSyncTest : public QObject
{
    Q_OBJECT

private slots:
    void flashAndBeepStayTogether_data();
    void flashAndBeepStayTogether();

private:
    ShareableWindow shareable(uint32_t windowID);

    CaptureFakes m_fakes;
    X11ShareableContent m_content;
    X11CaptureStreamFactory m_streams{[] { return std::make_unique<PulseSystemAudioSource>(); }};
    LinuxMediaFactory m_media;
    PulseCaptureDeviceAuthorization m_authorization;
    PlatformService<ShareableContent>::Installation m_contentInstalled{&m_content};
    PlatformService<CaptureStreamFactory>::Installation m_streamsInstalled{&m_streams};
    PlatformService<MediaFactory>::Installation m_mediaInstalled{&m_media};
    PlatformService<CaptureDeviceAuthorization>::Installation m_authorizationInstalled{&m_authorization};
};

ShareableWindow AvSyncTest::shareable(uint32_t windowID)
{
    for (const ShareableWindow &window : m_content.current().windows) {
        if (window.windowID == windowID)
            return window;
    }
    return {};
}

void AvSyncTest::flashAndBeepStayTogether_data()
{
    QTest::addColumn<QByteArray>("sink");
    QTest::newRow("system audio") << QByteArrayLiteral("spk");
    // The test session's microphone is that sink's monitor.
    QTest::newRow("microphone") << QByteArrayLiteral("micfeed");
}

void AvSyncTest::flashAndBeepStayTogether()
{
    QFETCH(QByteArray, sink);
    X11TestWindow window(X11TestWindow::Properties{
        .title = QStringLiteral("Flash"),
        .instanceName = "flash",
        .className = "CorvaneFlash",
        .pid = uint32_t(getpid()),
        .geometry = QRect(200, 150, 320, 180),
        .colour = dark,
    });
    QVERIFY(window.waitUntilShown());
    BeepPlayer player(sink);
    QVERIFY(player.waitUntilSettled());

    NoPermissionsWindow permissions;
    ScreenRecorder recorder(&permissions);
    awaitTask(recorder.startCapture(ScreenRecordingTarget::window(shareable(window.id()))));
    QCOMPARE(recorder.state(), ScreenRecorderState::recording());
    runEventLoopFor(1'500); // the beep comes well into the recording

    const uint64_t beepAt = player.beep();
    std::this_thread::sleep_until(steadyTimeOf(beepAt));
    window.setColour(white);
    // A busy machine may wake this thread late: the flash then follows the beep by this much in
    // reality too, and the file should show the same.
    const double flashLate = (double(MediaClock::currentHostTime()) - double(beepAt)) / 1e9;
    runEventLoopFor(1'000); // and the recording goes on past it

    awaitTask(recorder.stop());
    QVERIFY(waitForSignalUntil(
        &recorder, &ScreenRecorder::completedRecordingChanged, [&] { return recorder.completedRecording().has_value(); }, 120'000));
    const QString path = recorder.completedRecording()->recordingURL.toLocalFile();

    const double flash = firstWhiteFrame(path);
    const double onset = beepOnset(path);
    QVERIFY2(flash > 0, qPrintable(path));
    QVERIFY2(onset > 0, qPrintable(path));
    const double apart = flash - onset - flashLate;
    QVERIFY2(std::abs(apart) <= 0.033, qPrintable(QStringLiteral("flash at %1 s, beep at %2 s, flash %3 s late")
                                                      .arg(flash).arg(onset).arg(flashLate)));
}

QTEST_MAIN(AvSyncTest)
#include "tst_avsync.moc"
