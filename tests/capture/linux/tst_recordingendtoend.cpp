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
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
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
    void screenshotOfAWindowHasItsColour();
    void killedRecordingKeepsItsTemporaryFile();

public:
    // The child of killedRecordingKeepsItsTemporaryFile(): records a window until it is killed,
    // after printing the temporary file's path.
    int recordUntilKilled();

private:
    ShareableWindow shareable(uint32_t windowID);
    // A test window that changes colour every 30 ms, so that frames keep coming.
    std::unique_ptr<X11TestWindow> showFlashingWindow(QTimer &timer);
    CompletedRecordingInfo stopAndWait(ScreenRecorder &recorder);
    // The reports of this test function that point at a fault.
    QStringList newReports() const;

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

ShareableWindow RecordingEndToEndTest::shareable(uint32_t windowID)
{
    for (const ShareableWindow &window : m_content.current().windows) {
        if (window.windowID == windowID)
            return window;
    }
    return {};
}

std::unique_ptr<X11TestWindow> RecordingEndToEndTest::showFlashingWindow(QTimer &timer)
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
    timer.start(30);
    return window;
}

CompletedRecordingInfo RecordingEndToEndTest::stopAndWait(ScreenRecorder &recorder)
{
    awaitTask(recorder.stop());
    if (!QTest::qWaitFor([&] { return recorder.completedRecording().has_value(); }, 120'000))
        return {};
    return *recorder.completedRecording();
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
    QTest::qWait(300);

    CountingPermissionsWindow permissions;
    ScreenRecorder recorder(&permissions);
    switch (target) {
    case Target::window:
        awaitTask(recorder.startCapture(ScreenRecordingTarget::window(recorded)));
        break;
    case Target::display:
        awaitTask(recorder.startCapture(ScreenRecordingTarget::showPicker()));
        m_fakes.picker.chooseContent(ContentFilter::displayExcluding(display, {}, {}));
        QVERIFY(QTest::qWaitFor([&] { return recorder.state() == ScreenRecorderState::recording(); }, 10'000));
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
    QTest::qWait(5'000);

    const CompletedRecordingInfo info = stopAndWait(recorder);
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
    QTest::qWait(2'000);

    flashing.stop();
    window->destroy();
    QVERIFY(QTest::qWaitFor([&] { return recorder.completedRecording().has_value(); }, 120'000));
    QCOMPARE(recorder.state(), ScreenRecorderState::notRecording());
    const QString path = recorder.completedRecording()->recordingURL.toLocalFile();
    QVERIFY(QFile::exists(path));
    const double duration = probeDuration(path);
    QVERIFY2(duration > 1.5 && duration < 3.0, qPrintable(QString::number(duration)));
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
    QTest::qWait(10'000);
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

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    RecordingEndToEndTest test;
    if (argc > 1 && qstrcmp(argv[1], "--record-until-killed") == 0)
        return test.recordUntilKilled();
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recordingendtoend.moc"
