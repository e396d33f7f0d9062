#include "../CaptureFakes.h"
#include "platform/MediaTestSupport.h"
#include "platform/TonePlayer.h"
#include "platform/linux/X11TestWindow.h"

#include "capture/ScreenRecorder.h"
#include "capture/ScreenshotCapturer.h"
#include "platform/mediafiles/linux/LinuxMediaFactory.h"
#include "platform/audio/linux/PulseCaptureDeviceAuthorization.h"
#include "platform/audio/linux/PulseSystemAudioSource.h"
#include "platform/screen/linux/X11CaptureStream.h"
#include "platform/screen/linux/X11ScreenshotManager.h"
#include "platform/screen/linux/X11ShareableContent.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace MediaTestSupport;

namespace {

constexpr double speakerTone = 440;
constexpr double microphoneTone = 1'250;

class CountingPermissionsWindow : public PermissionsWindowPresenter
{
public:
    void showPermissionsWindow() override { ++shown; }
    int shown = 0;
};

enum class Target { window, display, application };

// Passes the engine's stages on to the recorder, after showing each to `hook`, at the moment the
// engine reports it.
class StageHook : public QObject, public CaptureEngineDelegate
{
public:
    StageHook(ScreenRecorder *recorder, std::function<void(CaptureEngineState::Case)> hook)
        : m_recorder(recorder), m_hook(std::move(hook))
    {
    }
    void captureEngineDidChangeState(CaptureEngine &engine, const CaptureEngineState &state) override
    {
        m_hook(state.value());
        m_recorder->captureEngineDidChangeState(engine, state);
    }

private:
    ScreenRecorder *m_recorder;
    std::function<void(CaptureEngineState::Case)> m_hook;
};

} // namespace

// Recordings and screenshots on the test desktop: Xvfb, the window manager and PulseAudio.
class RecordingEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void recordsWithBothTones_data();
    void recordsWithBothTones();
    void recordingOfAClosedWindowStillFinishes();
    void recordingOfARarelyChangingWindowIsKept();
    void lostTemporaryFileIsReportedAsItsVideoTrack_data();
    void lostTemporaryFileIsReportedAsItsVideoTrack();
    void screenshotOfAWindowHasItsColour();
    void killedRecordingKeepsItsTemporaryFile();
    void audioSourceEndedBySoundServerIsReportedAndRecordingGoesOn_data();
    void audioSourceEndedBySoundServerIsReportedAndRecordingGoesOn();
    void fullDiskDuringTheStopKeepsTheRecording_data();
    void fullDiskDuringTheStopKeepsTheRecording();

public:
    // The child of killedRecordingKeepsItsTemporaryFile(): records a window until it is killed,
    // after printing the temporary file's path.
    int recordUntilKilled();
    // The child of fullDiskDuringTheStopKeepsTheRecording(): records a window and stops, with
    // files limited in size from the given stage of the stop on; prints the outcome.
    int recordWithFileSizeLimit(const QString &stage);

private:
    ShareableWindow shareable(uint32_t windowID);
    // A test window that changes colour every `interval` ms; every 30 ms keeps frames coming.
    std::unique_ptr<X11TestWindow> showFlashingWindow(QTimer &timer, int interval = 30);
    CompletedRecordingInfo stopAndWait(ScreenRecorder &recorder);
    static bool waitForCompletedRecording(ScreenRecorder &recorder);
    // The reports of this test function that point at a fault.
    QStringList newReports() const;
    // Until one of them matches, from whichever thread it is reported; false when none did in time.
    bool waitForReport(const std::function<bool(const QString &)> &matches, int timeoutMilliseconds);

    int m_reportsBefore = 0;

    CaptureFakes m_fakes;
    X11ShareableContent m_content;
    X11CaptureStreamFactory m_streams{[] { return std::make_unique<PulseSystemAudioSource>(); }};
    LinuxMediaFactory m_media;
    PulseCaptureDeviceAuthorization m_authorization;
    X11ScreenshotManager m_screenshots;
    PlatformService<ShareableContent>::Installation m_contentInstalled{&m_content};
    PlatformService<CaptureStreamFactory>::Installation m_streamsInstalled{&m_streams};
    PlatformService<MediaFactory>::Installation m_mediaInstalled{&m_media};
    PlatformService<CaptureDeviceAuthorization>::Installation m_authorizationInstalled{&m_authorization};
    PlatformService<ScreenshotManager>::Installation m_screenshotsInstalled{&m_screenshots};
};

void RecordingEndToEndTest::init()
{
    QDir(m_fakes.documents()).removeRecursively();
    m_reportsBefore = int(m_fakes.reports().size());
}

QStringList RecordingEndToEndTest::newReports() const
{
    // Samples the stream had already queued when its stop completed are reported and dropped, as
    // they should be; how many there are depends on timing. So does a run of frames dropped while
    // the encoder falls behind on a busy machine: dropping is the engine's answer to that, and the
    // benchmarks measure it.
    QStringList reports = m_fakes.reports().mid(m_reportsBefore);
    reports.removeAll(QStringLiteral("stream(_:didOutputSampleBuffer:of:) stream() called after stream was already stopped; ignoring"));
    reports.removeAll(QStringLiteral("stream(_:didOutputSampleBuffer:of:) dropped more than 10 consecutive frames"));
    reports.removeAll(QStringLiteral("stream(_:didOutputSampleBuffer:of:) dropped more than 100 frames"));
    return reports;
}

bool RecordingEndToEndTest::waitForReport(const std::function<bool(const QString &)> &matches, int timeoutMilliseconds)
{
    const auto arrived = [&] {
        const QStringList reports = newReports();
        return std::any_of(reports.begin(), reports.end(), matches);
    };
    QEventLoop reported;
    m_fakes.crashReporter.setCaptureHandler([&](const QString &) {
        QMetaObject::invokeMethod(
            &reported,
            [&] {
                if (arrived())
                    reported.quit();
            },
            Qt::QueuedConnection);
    });
    if (!arrived()) {
        QTimer::singleShot(timeoutMilliseconds, &reported, &QEventLoop::quit);
        reported.exec();
    }
    m_fakes.crashReporter.setCaptureHandler({});
    return arrived();
}

ShareableWindow RecordingEndToEndTest::shareable(uint32_t windowID)
{
    for (const ShareableWindow &window : m_content.current().windows) {
        if (window.windowID == windowID)
            return window;
    }
    return {};
}

std::unique_ptr<X11TestWindow> RecordingEndToEndTest::showFlashingWindow(QTimer &timer, int interval)
{
    auto window = std::make_unique<X11TestWindow>(X11TestWindow::Properties{
        .title = QStringLiteral("Recorded"),
        .instanceName = "recorded",
        .className = "CorvaneRecorded",
        .pid = uint32_t(getpid()),
        .geometry = QRect(200, 150, 640, 360),
        .colour = 0x2060c0,
    });
    if (!window->waitUntilShown())
        return nullptr;
    X11TestWindow *raw = window.get();
    QObject::connect(&timer, &QTimer::timeout, [raw, flip = false]() mutable {
        flip = !flip;
        raw->setColour(flip ? 0x30a050 : 0x2060c0);
    });
    timer.start(interval);
    return window;
}

CompletedRecordingInfo RecordingEndToEndTest::stopAndWait(ScreenRecorder &recorder)
{
    awaitTask(recorder.stop());
    if (!waitForCompletedRecording(recorder))
        return {};
    return *recorder.completedRecording();
}

bool RecordingEndToEndTest::waitForCompletedRecording(ScreenRecorder &recorder)
{
    return waitForSignalUntil(
        &recorder, &ScreenRecorder::completedRecordingChanged, [&] { return recorder.completedRecording().has_value(); }, 120'000);
}

void RecordingEndToEndTest::recordsWithBothTones_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QSize>("encodedSize");
    QTest::newRow("window") << Target::window << QSize(640, 360);
    QTest::newRow("display through the picker") << Target::display << QSize(1920, 1080);
    QTest::newRow("application on a display") << Target::application << QSize(1920, 1080);
}

void RecordingEndToEndTest::recordsWithBothTones()
{
    QFETCH(Target, target);
    QFETCH(QSize, encodedSize);
    QTimer flashing;
    const std::unique_ptr<X11TestWindow> window = showFlashingWindow(flashing);
    QVERIFY(window);
    const ShareableWindow recorded = shareable(window->id());
    QVERIFY(recorded.windowID);
    const ShareableDisplay display = m_content.current().displays.first();

    TonePlayer speaker(QStringLiteral("spk"), speakerTone);
    TonePlayer microphone(QStringLiteral("micfeed"), microphoneTone);
    // The players tell nothing when their tones reach the sinks; they start within this lead.
    runEventLoopFor(300);

    CountingPermissionsWindow permissions;
    ScreenRecorder recorder(&permissions);
    switch (target) {
    case Target::window:
        awaitTask(recorder.startCapture(ScreenRecordingTarget::window(recorded)));
        break;
    case Target::display:
        awaitTask(recorder.startCapture(ScreenRecordingTarget::showPicker()));
        m_fakes.picker.chooseContent(ContentFilter::displayExcluding(display, {}, {}));
        QVERIFY(waitForSignalUntil(
            &recorder, &ScreenRecorder::stateChanged, [&] { return recorder.state() == ScreenRecorderState::recording(); }, 10'000));
        break;
    case Target::application:
        QVERIFY(recorded.owningApplication);
        awaitTask(recorder.startCapture(ScreenRecordingTarget::application(display, *recorded.owningApplication)));
        break;
    }
    QCOMPARE(permissions.shown, 0);
    QCOMPARE(recorder.state(), ScreenRecorderState::recording());
    const QUrl expectedURL = *recorder.inProgressRecordingURL();
    const QString temporaryFile = recorder.captureEngine()->temporaryFilePath();
    runEventLoopFor(5'000); // the length that the file must have

    const CompletedRecordingInfo info = stopAndWait(recorder);
    QCOMPARE(threadNames(QStringLiteral("corvane-")), QStringList()); // the stop's threads ended with it
    QCOMPARE(info.recordingURL, expectedURL);
    QCOMPARE(info.contentType, QStringLiteral("video/mp4"));
    QCOMPARE(expectedURL.toLocalFile().section(u'/', 0, -2), m_fakes.documents());
    QVERIFY(QFile::exists(expectedURL.toLocalFile()));
    QVERIFY(!QFile::exists(temporaryFile));
    QCOMPARE(newReports(), QStringList());

    const QString path = expectedURL.toLocalFile();
    const QString video = probeStream(path, QStringLiteral("v:0"), QStringLiteral("codec_name,width,height"));
    QVERIFY2(video.contains(QStringLiteral("codec_name=h264")), qPrintable(video));
    QVERIFY2(video.contains(QStringLiteral("width=%1").arg(encodedSize.width())), qPrintable(video));
    QVERIFY2(video.contains(QStringLiteral("height=%1").arg(encodedSize.height())), qPrintable(video));
    const double duration = probeDuration(path);
    QVERIFY2(duration > 4.5 && duration < 5.8, qPrintable(QString::number(duration)));
    QCOMPARE(decodingErrors(path), QString());

    const std::vector<float> audio = decodeAudio(path, 44'100);
    const double speakerLevel = toneLevel(audio, 44'100, speakerTone, 1.0, 4.0);
    const double microphoneLevel = toneLevel(audio, 44'100, microphoneTone, 1.0, 4.0);
    QVERIFY2(speakerLevel > 0.05, qPrintable(QString::number(speakerLevel)));
    QVERIFY2(microphoneLevel > 0.05, qPrintable(QString::number(microphoneLevel)));
}

void RecordingEndToEndTest::recordingOfAClosedWindowStillFinishes()
{
    QTimer flashing;
    std::unique_ptr<X11TestWindow> window = showFlashingWindow(flashing);
    QVERIFY(window);
    CountingPermissionsWindow permissions;
    ScreenRecorder recorder(&permissions);
    awaitTask(recorder.startCapture(ScreenRecordingTarget::window(shareable(window->id()))));
    QCOMPARE(recorder.state(), ScreenRecorderState::recording());
    runEventLoopFor(2'000); // the length that the file must have

    flashing.stop();
    window->destroy();
    QVERIFY(waitForCompletedRecording(recorder));
    QCOMPARE(recorder.state(), ScreenRecorderState::notRecording());
    const QString path = recorder.completedRecording()->recordingURL.toLocalFile();
    QVERIFY(QFile::exists(path));
    const double duration = probeDuration(path);
    QVERIFY2(duration > 1.5 && duration < 3.0, qPrintable(QString::number(duration)));
}

// A blinking cursor, a slide, a page being read: the stream sends a frame only on a change, so
// the encoder's reordering spans seconds, and the file still lasts as long as its picture.
void RecordingEndToEndTest::recordingOfARarelyChangingWindowIsKept()
{
    QTimer blinking;
    const std::unique_ptr<X11TestWindow> window = showFlashingWindow(blinking, 500);
    QVERIFY(window);
    CountingPermissionsWindow permissions;
    ScreenRecorder recorder(&permissions);
    awaitTask(recorder.startCapture(ScreenRecordingTarget::window(shareable(window->id()))));
    QCOMPARE(recorder.state(), ScreenRecorderState::recording());
    runEventLoopFor(9'000); // the length that the file must have

    const CompletedRecordingInfo info = stopAndWait(recorder);
    QCOMPARE(newReports(), QStringList());
    QVERIFY(QFile::exists(info.recordingURL.toLocalFile()));
    const double duration = probeDuration(info.recordingURL.toLocalFile());
    QVERIFY2(duration > 8.0 && duration < 10.0, qPrintable(QString::number(duration)));
}

void RecordingEndToEndTest::lostTemporaryFileIsReportedAsItsVideoTrack_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("deleted") << true;
    QTest::newRow("overwritten") << false;
}

void RecordingEndToEndTest::lostTemporaryFileIsReportedAsItsVideoTrack()
{
    QFETCH(bool, deleted);
    QTimer flashing;
    const std::unique_ptr<X11TestWindow> window = showFlashingWindow(flashing);
    QVERIFY(window);
    CountingPermissionsWindow permissions;
    ScreenRecorder recorder(&permissions);
    awaitTask(recorder.startCapture(ScreenRecordingTarget::window(shareable(window->id()))));
    const std::shared_ptr<CaptureEngine> engine = recorder.captureEngine();
    QVERIFY(engine);
    const QString temporaryFile = engine->temporaryFilePath();
    // Gone, or no longer an MP4, by the time the stop opens it.
    StageHook hook(&recorder, [&](CaptureEngineState::Case reached) {
        if (reached != CaptureEngineState::Case::settingUpComposition)
            return;
        QFile::remove(temporaryFile);
        if (!deleted) {
            QFile file(temporaryFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a recording");
        }
    });
    engine->setDelegate(&hook);
    runEventLoopFor(1'000); // a recording under way

    awaitTask(recorder.stop());
    QFile::remove(temporaryFile);
    QCOMPARE(recorder.state(), ScreenRecorderState::notRecording());
    QVERIFY(!recorder.completedRecording());
    const QStringList reports = newReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().startsWith(QStringLiteral("stop() failed to load video track: ")), qPrintable(reports.first()));
}

void RecordingEndToEndTest::screenshotOfAWindowHasItsColour()
{
    X11TestWindow window(X11TestWindow::Properties{.title = QStringLiteral("Shot"), .geometry = QRect(300, 300, 200, 120), .colour = 0xc03020});
    QVERIFY(window.waitUntilShown());
    ScreenshotCapturer capturer;
    awaitTask(capturer.startCapture(ScreenRecordingTarget::window(shareable(window.id()))));

    QVERIFY(capturer.completedRecording());
    QCOMPARE(capturer.completedRecording()->contentType, QStringLiteral("image/png"));
    const QImage image(capturer.completedRecording()->recordingURL.toLocalFile(), "PNG");
    QCOMPARE(image.size(), QSize(200, 120));
    QCOMPARE(image.pixelColor(100, 60), QColor(0xc0, 0x30, 0x20));
    QCOMPARE(newReports(), QStringList());
}

void RecordingEndToEndTest::killedRecordingKeepsItsTemporaryFile()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--record-until-killed")});
    QVERIFY(child.waitForReadyRead(30'000));
    const QString temporaryFile = QString::fromUtf8(child.readLine().trimmed());
    QVERIFY2(temporaryFile.endsWith(QStringLiteral(".mp4")), qPrintable(temporaryFile));
    runEventLoopFor(10'000); // the length that the kept file must have
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10'000));

    // The file is cut into fragments every quarter second: what is lost is the fragment under way
    // and the frames still inside the encoder, about half a second.
    const double duration = probeDuration(temporaryFile);
    qInfo("the killed recording kept %.2f s", duration);
    // The system audio and the microphone are tracks of their own in the same fragments: a
    // crashed recording keeps what was heard up to about where its picture ends.
    const QString audioTracks = probeStream(temporaryFile, QStringLiteral("a"), QStringLiteral("codec_name"));
    QStringList heardUntil;
    for (const QString &track : {QStringLiteral("a:0"), QStringLiteral("a:1")}) {
        const QString times = probeStream(temporaryFile, track, QStringLiteral("start_time,duration"));
        const auto value = [&](const QString &key) { return times.section(key + u'=', 1).section(u'\n', 0, 0).toDouble(); };
        heardUntil << QString::number(value(QStringLiteral("start_time")) + value(QStringLiteral("duration")));
    }
    QFile::remove(temporaryFile);
    QVERIFY2(duration >= 9, qPrintable(QString::number(duration)));
    QCOMPARE(audioTracks.count(QStringLiteral("codec_name=aac")), 2);
    for (const QString &end : heardUntil)
        QVERIFY2(end.toDouble() >= 9 && end.toDouble() <= duration + 1, qPrintable(heardUntil.join(u' ') + u' ' + QString::number(duration)));
}

int RecordingEndToEndTest::recordUntilKilled()
{
    QTimer flashing;
    const std::unique_ptr<X11TestWindow> window = showFlashingWindow(flashing);
    if (!window)
        return 1;
    CountingPermissionsWindow permissions;
    ScreenRecorder recorder(&permissions);
    awaitTask(recorder.startCapture(ScreenRecordingTarget::window(shareable(window->id()))));
    if (!recorder.captureEngine())
        return 1;
    std::printf("%s\n", qPrintable(recorder.captureEngine()->temporaryFilePath()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Ends the record stream named `name` through the sound server, as when its device goes away.
static bool killSourceOutput(const QString &name)
{
    QProcess listing;
    listing.start(QStringLiteral("pactl"), QStringList{QStringLiteral("list"), QStringLiteral("source-outputs")});
    if (!listing.waitForFinished(10'000))
        return false;
    const QString marker = QStringLiteral("media.name = \"%1\"").arg(name);
    for (const QString &block : QString::fromUtf8(listing.readAllStandardOutput()).split(QStringLiteral("Source Output #"))) {
        if (!block.contains(marker))
            continue;
        const QString index = block.section(u'\n', 0, 0).trimmed();
        // pactl has no command for it; the daemon's own command line has.
        return QProcess::execute(QStringLiteral("pacmd"), {QStringLiteral("kill-source-output"), index}) == 0;
    }
    return false;
}

void RecordingEndToEndTest::audioSourceEndedBySoundServerIsReportedAndRecordingGoesOn_data()
{
    QTest::addColumn<QString>("ended");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QList<double>>("tonesAtTheEnd");
    QTest::newRow("microphone") << QStringLiteral("Microphone") << QStringLiteral("init(url:filter:) microphone stopped: ")
                                << QList<double>{speakerTone};
    // The system audio reconnects while the sound server is there.
    QTest::newRow("system audio") << QStringLiteral("System audio") << QStringLiteral("init(url:filter:) system audio stopped: ")
                                  << QList<double>{microphoneTone, speakerTone};
}

void RecordingEndToEndTest::audioSourceEndedBySoundServerIsReportedAndRecordingGoesOn()
{
    QFETCH(QString, ended);
    QFETCH(QString, report);
    QFETCH(QList<double>, tonesAtTheEnd);
    QTimer flashing;
    const std::unique_ptr<X11TestWindow> window = showFlashingWindow(flashing);
    QVERIFY(window);
    TonePlayer speaker(QStringLiteral("spk"), speakerTone);
    TonePlayer microphone(QStringLiteral("micfeed"), microphoneTone);
    CountingPermissionsWindow permissions;
    ScreenRecorder recorder(&permissions);
    awaitTask(recorder.startCapture(ScreenRecordingTarget::window(shareable(window->id()))));
    QCOMPARE(recorder.state(), ScreenRecorderState::recording());
    runEventLoopFor(1'000); // a recording under way

    QVERIFY(killSourceOutput(ended));
    QVERIFY(waitForReport([](const QString &) { return true; }, 10'000));
    QVERIFY2(newReports().first().startsWith(report), qPrintable(newReports().first()));
    QCOMPARE(recorder.state(), ScreenRecorderState::recording());
    runEventLoopFor(2'000); // the stretch that must still be recorded

    // The picture and the other source after the one's end are in the file.
    const CompletedRecordingInfo info = stopAndWait(recorder);
    const QString path = info.recordingURL.toLocalFile();
    QVERIFY(QFile::exists(path));
    QCOMPARE(newReports().size(), 1);
    const double duration = probeDuration(path);
    QVERIFY2(duration > 2.5, qPrintable(QString::number(duration)));
    const std::vector<float> audio = decodeAudio(path, 44'100);
    for (const double tone : tonesAtTheEnd) {
        const double level = toneLevel(audio, 44'100, tone, duration - 1.0, duration - 0.3);
        QVERIFY2(level > 0.05, qPrintable(QString::number(tone) + u' ' + QString::number(level)));
    }
}

// Which of the writers the full disk reaches first decides the report: the final file's writer,
// or the spool of its audio while the mix is appended.
static bool isWriterFailureReport(const QString &report)
{
    return report.startsWith(QLatin1String("stop() failed to finish writing status=failed"))
           || report.startsWith(QLatin1String("renderAudio() audioInput.append failed"));
}

void RecordingEndToEndTest::fullDiskDuringTheStopKeepsTheRecording_data()
{
    QTest::addColumn<QString>("stage");
    QTest::newRow("during the copy") << QStringLiteral("copy");
    QTest::newRow("before the trailer") << QStringLiteral("trailer");
}

void RecordingEndToEndTest::fullDiskDuringTheStopKeepsTheRecording()
{
    QFETCH(QString, stage);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child's home goes with it; the kept recording must not.
    QTemporaryDir cache;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--record-with-file-size-limit"), stage});
    QVERIFY(child.waitForFinished(120'000));
    QCOMPARE(child.exitCode(), 0);
    QMap<QString, QString> outcome;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            outcome.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    const QString temporaryFile = outcome.value(QStringLiteral("temporary"));
    const bool temporaryKept = QFile::exists(temporaryFile);
    const double temporaryDuration = temporaryKept ? probeDuration(temporaryFile) : 0;
    QFile::remove(temporaryFile);

    // The stop came back, told why, published nothing, left none of its threads behind and the
    // full recording in place.
    QCOMPARE(outcome.value(QStringLiteral("threadsAfterStop")), QString());
    QCOMPARE(outcome.value(QStringLiteral("state")), QStringLiteral("notRecording"));
    QCOMPARE(outcome.value(QStringLiteral("completed")), QStringLiteral("no"));
    const QStringList reports = outcome.value(QStringLiteral("reports")).split(QStringLiteral(" | "));
    QVERIFY2(std::any_of(reports.begin(), reports.end(), isWriterFailureReport), qPrintable(outcome.value(QStringLiteral("reports"))));
    QVERIFY(temporaryKept);
    QVERIFY2(temporaryDuration > 1.5, qPrintable(QString::number(temporaryDuration)));
}

int RecordingEndToEndTest::recordWithFileSizeLimit(const QString &stage)
{
    QTimer flashing;
    const std::unique_ptr<X11TestWindow> window = showFlashingWindow(flashing);
    if (!window)
        return 1;
    CountingPermissionsWindow permissions;
    ScreenRecorder recorder(&permissions);
    awaitTask(recorder.startCapture(ScreenRecordingTarget::window(shareable(window->id()))));
    const std::shared_ptr<CaptureEngine> engine = recorder.captureEngine();
    if (!engine)
        return 1;
    std::printf("temporary=%s\n", qPrintable(engine->temporaryFilePath()));

    // The engine's stages reach the recorder through this hook, which fills the disk on the way:
    // before the copy begins, or once the video is appended and only the encoder's flush and the
    // trailer remain.
    ::signal(SIGXFSZ, SIG_IGN);
    const QString finalFile = engine->url().toLocalFile();
    const auto limit = [](rlim_t bytes) {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    StageHook hook(&recorder, [&](CaptureEngineState::Case reached) {
        if (stage == QStringLiteral("copy") && reached == CaptureEngineState::Case::writingToComposition)
            limit(1);
        if (stage == QStringLiteral("trailer") && reached == CaptureEngineState::Case::finishingWritingComposition)
            limit(rlim_t(QFileInfo(finalFile).size()));
    });
    engine->setDelegate(&hook);
    // Eight seconds give the final file's spooled audio more than its write buffer, so the disk
    // refuses it in the middle of the copy.
    const bool duringTheCopy = stage == QStringLiteral("copy");
    runEventLoopFor(duringTheCopy ? 8'000 : 2'000);

    // The failure may be reported after the stop has come back (a slow machine, the sanitizers):
    // wait for it, then a little longer for a completion that must not come.
    awaitTask(recorder.stop());
    std::printf("threadsAfterStop=%s\n", qPrintable(threadNames(QStringLiteral("corvane-")).join(u',')));
    waitForReport(isWriterFailureReport, 60'000);
    runEventLoopFor(500);
    std::printf("state=%s\n", recorder.state() == ScreenRecorderState::notRecording() ? "notRecording" : "other");
    std::printf("completed=%s\n", recorder.completedRecording() ? "yes" : "no");
    std::printf("reports=%s\n", qPrintable(m_fakes.reports().join(QStringLiteral(" | "))));
    std::fflush(stdout);
    return 0;
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    RecordingEndToEndTest test;
    if (argc > 1 && qstrcmp(argv[1], "--record-until-killed") == 0)
        return test.recordUntilKilled();
    if (argc > 2 && qstrcmp(argv[1], "--record-with-file-size-limit") == 0)
        return test.recordWithFileSizeLimit(QString::fromUtf8(argv[2]));
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recordingendtoend.moc"
