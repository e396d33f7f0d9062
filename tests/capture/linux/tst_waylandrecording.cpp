/*
 * Records a full-screen pattern window for about five seconds through the installed portal, stream
 * and media services, then decodes the finished file with ffmpeg and checks what is in it. While
 * the recorder runs, one timer steps the window's colour, another moves a square and a tone plays,
 * so that picture order, frame flow and system audio each leave a trace in the file. The services
 * are members of the test object and are installed before the recorder is made. The order of the
 * colours found in the decoded frames shows whether frames were lost, repeated late or swapped.
 */
#include "../CaptureFakes.h"
#include "platform/MediaTestSupport.h"
#include "platform/TonePlayer.h"
#include "platform/linux/PatternWindow.h"
#include "platform/linux/ScreenShareDialog.h"

#include "capture/ScreenRecorder.h"
#include "platform/audio/linux/PulseCaptureDeviceAuthorization.h"
#include "platform/audio/linux/PulseSystemAudioSource.h"
#include "platform/mediafiles/linux/LinuxMediaFactory.h"
#include "platform/screen/linux/PortalCaptureStream.h"
#include "platform/screen/linux/PortalContentSharingPicker.h"
#include "platform/screen/linux/ScreenCastSession.h"

#include <QGuiApplication>
#include <QTest>
#include <QTimer>

using namespace MediaTestSupport;

namespace {

// The colours the pattern window steps through, one every 200 ms, while a square moves.
const QList<uint32_t> pattern{0xc02020, 0x20a040, 0x2040c0, 0xc0c020, 0x20c0c0, 0xc020c0};
// The same value is played through the speaker and looked for in the decoded audio, so both uses
// have to change together.
constexpr double speakerTone = 440;

// Counts the requests for the permissions window instead of showing one. The test expects the
// count to stay at zero.
class NoPermissionsWindow : public PermissionsWindowPresenter
{
public:
    void showPermissionsWindow() override { ++shown; }
    int shown = 0;
};

// The index of the pattern colour nearest to `rgb`.
int patternIndexOf(const uint8_t *rgb)
{
    // Encoding is lossy, so a decoded pixel rarely equals its pattern colour and the smallest
    // squared RGB distance decides. For example, (190, 40, 30) lies 4 + 64 + 4 = 72 from the first
    // colour, (192, 32, 32), which gives index 0. On a tie the lower index stays.
    int nearest = 0;
    int best = INT_MAX;
    for (int i = 0; i < pattern.size(); ++i) {
        const int dr = int(rgb[0]) - int((pattern[i] >> 16) & 0xff);
        const int dg = int(rgb[1]) - int((pattern[i] >> 8) & 0xff);
        const int db = int(rgb[2]) - int(pattern[i] & 0xff);
        if (const int distance = dr * dr + dg * dg + db * db; distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

} // namespace

// A display recording on the GNOME Wayland test desktop, through the desktop's dialog, the
// ScreenCast portal and PipeWire, with system audio from the sound server.
class WaylandRecordingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The display variable is tested first, so the portal is not asked where there is no
        // Wayland session. A skip here skips the whole class.
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !ScreenCastCapabilities::read())
            QSKIP("needs the GNOME Wayland test desktop (scripts/test-session.sh gnome)");
    }

    void recordsThePickedDisplayWithItsPatternInOrder()
    {
        PatternWindow window(pattern.first());
        window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer stepping;
        int step = 0;
        // The window opens with colour 0, so the step is raised before it is used and the first
        // tick shows colour 1. The remainder brings the pattern back to 0 after colour 5.
        connect(&stepping, &QTimer::timeout, &window, [&] { window.setColour(pattern[++step % pattern.size()]); });
        stepping.start(200);
        // The moving square changes every frame, so that the recording has one for every interval.
        QTimer moving;
        connect(&moving, &QTimer::timeout, &window, &PatternWindow::advance);
        moving.start(15);
        TonePlayer speaker(QStringLiteral("spk"), speakerTone);

        NoPermissionsWindow permissions;
        ScreenRecorder recorder(&permissions);
        // The first run asks through the desktop's dialog; later runs restore the choice.
        ScreenShareDialog dialog(ScreenShareDialog::Answer::shareMonitor);
        awaitTask(recorder.startCapture(ScreenRecordingTarget::showPicker()));
        // The end of startCapture() is not taken as the start of the recording. The state is what
        // counts, and it gets 30 seconds because the desktop's dialog has to be answered first.
        QVERIFY(waitForSignalUntil(
            &recorder, &ScreenRecorder::stateChanged, [&] { return recorder.state() == ScreenRecorderState::recording(); }, 30'000));
        QCOMPARE(permissions.shown, 0);
        // Read while the recording is in progress, since the probes below open the file by this
        // path after the stop.
        const QUrl url = *recorder.inProgressRecordingURL();
        runEventLoopFor(5'000);
        awaitTask(recorder.stop());
        // The finished recording is waited for separately from the stop. If it does not come
        // within two minutes, the gathered reports become the failure message.
        QVERIFY2(waitForSignalUntil(
                     &recorder, &ScreenRecorder::completedRecordingChanged, [&] { return recorder.completedRecording().has_value(); }, 120'000),
                 qPrintable(m_fakes.reports().join(QLatin1Char('\n'))));
        stepping.stop();
        moving.stop();

        const QString path = url.toLocalFile();
        const QString video = probeStream(path, QStringLiteral("v:0"), QStringLiteral("codec_name,width,height"));
        QVERIFY2(video.contains(QStringLiteral("codec_name=h264")), qPrintable(video));
        QVERIFY2(video.contains(QStringLiteral("width=1280")) && video.contains(QStringLiteral("height=720")), qPrintable(video));
        const QString audio = probeStream(path, QStringLiteral("a:0"), QStringLiteral("codec_name"));
        QVERIFY2(audio.contains(QStringLiteral("codec_name=aac")), qPrintable(audio));
        const double duration = probeDuration(path);
        // The event loop ran for five seconds, and the bounds leave room for the time that
        // starting and stopping take.
        QVERIFY2(duration > 4.5 && duration < 5.8, qPrintable(QString::number(duration)));
        const double speakerLevel = toneLevel(decodeAudio(path, 44'100), 44'100, speakerTone, 1.0, 4.0);
        QVERIFY2(speakerLevel > 0.05, qPrintable(QString::number(speakerLevel)));

        // The centre pixel of every frame: the pattern's colours, each step the next, none skipped back.
        int exitCode = -1;
        // Crops the 2×2 pixels around the centre of the 1280×720 frame and scales them to one
        // pixel. As rgb24 that is three bytes a frame on standard output, so the output is one
        // colour after another.
        const QByteArray pixels = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                                                  QStringLiteral("-vf"), QStringLiteral("crop=2:2:639:359,scale=1:1"),
                                                                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                                                  QStringLiteral("rgb24"), QStringLiteral("-")},
                                      &exitCode);
        QCOMPARE(exitCode, 0);
        QList<int> steps;
        // Runs of the same colour shrink to one entry: frames with the indices 0, 0, 1, 1, 1, 2
        // give the steps 0, 1, 2. Five seconds at 200 ms a colour make about 25 steps, of which 15
        // are asked for.
        for (qsizetype at = 0; at + 3 <= pixels.size(); at += 3) {
            const int index = patternIndexOf(reinterpret_cast<const uint8_t *>(pixels.constData() + at));
            if (steps.isEmpty() || steps.last() != index)
                steps.append(index);
        }
        QVERIFY2(steps.size() >= 15, qPrintable(QString::number(steps.size())));
        // The recording may begin at any colour, so only neighbours are compared. After 5 the next
        // must be 0; a colour left out or a frame out of order breaks the chain.
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY2(steps[i] == (steps[i - 1] + 1) % pattern.size(), qPrintable(QStringLiteral("step %1: %2 after %3").arg(i).arg(steps[i]).arg(steps[i - 1])));
    }

private:
    CaptureFakes m_fakes;
    // Shared by the picker and the stream factory, which both take it in their constructors, so it
    // has to be declared before them.
    ScreenCastSources m_sources;
    PortalContentSharingPicker m_picker{m_sources};
    PortalCaptureStreamFactory m_streams{m_sources, [] { return std::make_unique<PulseSystemAudioSource>(); }};
    LinuxMediaFactory m_media;
    PulseCaptureDeviceAuthorization m_authorization;
    // The installations hold pointers to the members above. Declared last, they are destroyed
    // first, so no service is still installed when it goes away.
    PlatformService<ContentSharingPicker>::Installation m_pickerInstalled{&m_picker};
    PlatformService<CaptureStreamFactory>::Installation m_streamsInstalled{&m_streams};
    PlatformService<MediaFactory>::Installation m_mediaInstalled{&m_media};
    PlatformService<CaptureDeviceAuthorization>::Installation m_authorizationInstalled{&m_authorization};
};

QTEST_MAIN(WaylandRecordingTest)
#include "tst_waylandrecording.moc"
