/*
 * Runs a screen share from start to finish against a live desktop: pick a display, stream it or
 * take a screenshot of it, then stop or lose the session. The test methods share one set of
 * sources, one picker and one red window, and they depend on their order, because a token stored
 * by one pick lets later tests pick again without a dialog. Answers and samples are gathered in
 * small QObject collectors, which update their state before they signal, so a waiting test can
 * check a condition on that state each time the signal comes.
 */
#include "PatternWindow.h"
#include "ScreenShareDialog.h"
#include "StopRecordingDelegate.h"
#include "diagnostics/TextError.h"
#include "platform/audio/fake/FakeSystemAudioSource.h"
#include "platform/screen/linux/PortalCaptureStream.h"
#include "platform/screen/linux/PortalContentSharingPicker.h"
#include "platform/screen/linux/PortalScreenshotManager.h"
#include "platform/screen/linux/ScreenCastShareableContent.h"
#include "support/AwaitTask.h"
#include "support/SignalWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace {

constexpr uint32_t red = 0xd02020;
constexpr uint32_t green = 0x20b040;

// Masks off the top byte so a pixel compares equal to the colour constants, which carry no alpha:
// 0xffd02020 becomes 0xd02020. The row is read as 32-bit pixels, so x counts pixels, not bytes,
// and both coordinates must lie inside the buffer.
uint32_t rgbAt(const PixelBuffer &pixels, int x, int y)
{
    return reinterpret_cast<const uint32_t *>(pixels.row(y))[x] & 0xffffff;
}

struct PickObserver : QObject, ContentSharingPickerObserver
{
    Q_OBJECT

public:
    void contentSharingPickerDidUpdate(ContentSharingPicker &, const ContentFilter &filter) override
    {
        chosen.append(filter);
        emit answered();
    }
    void contentSharingPickerDidCancel(ContentSharingPicker &) override
    {
        ++cancelled;
        emit answered();
    }
    void contentSharingPickerStartDidFail(const QString &error) override
    {
        failures.append(error);
        emit answered();
    }
    // Sums all three outcomes, so a wait for any answer also ends on a cancel or a failure instead
    // of running into its time limit.
    int answers() const { return int(chosen.size()) + cancelled + int(failures.size()); }

    QList<ContentFilter> chosen;
    int cancelled = 0;
    QStringList failures;

signals:
    void answered();
};

// Holds what a stream delivered. startStream() passes each sample on through the collector's own
// thread, so the test can read the fields without a lock.
class CollectedFrames : public QObject
{
    Q_OBJECT

public:
    void append(const SampleBuffer &sample)
    {
        // Only a complete frame replaces the picture, while the count rises for every sample. A
        // repeated or idle frame thus shows that the stream is alive and leaves the last picture
        // in place.
        if (sample.sampleAttachments()->first().value(SampleBuffer::frameStatusKey).toInt() == int(SampleBuffer::FrameStatus::complete))
            latest = sample.imageBuffer();
        ++count;
        emit arrived();
    }
    std::shared_ptr<const PixelBuffer> latest;
    int count = 0;

signals:
    void arrived();
};

} // namespace

// Capture through the desktop's ScreenCast portal and PipeWire, on the GNOME Wayland test desktop.
class TestPortalScreenCapture : public QObject
{
    Q_OBJECT

private:
    // Must stay declared before the picker, which is constructed from it: members are built in
    // declaration order and destroyed in reverse.
    ScreenCastSources m_sources;
    PortalContentSharingPicker m_picker{m_sources};
    PatternWindow m_window{red};

    // Presents the picker and waits for its answer while `dialog` answers the desktop's dialog.
    ContentFilter pickDisplay(ScreenShareDialog &dialog, PickObserver &observer)
    {
        m_picker.addObserver(&observer);
        m_picker.present(ShareableContentStyle::display);
        const bool answered = waitForSignalUntil(&observer, &PickObserver::answered, [&] { return observer.answers() > 0; }, 30000);
        // The observer is a local of the calling test, so it is taken off the picker before either
        // way out, the throw or the return.
        m_picker.removeObserver(&observer);
        // Throws instead of using QVERIFY, which by default leaves through a bare return that a
        // function with a result can't have. The message counts every outcome, so a cancel can be
        // told from a silent timeout.
        if (!answered || observer.chosen.isEmpty())
            throw TextError(QStringLiteral("no pick: %1 cancelled, failures %2, dialogs answered %3")
                                .arg(observer.cancelled)
                                .arg(observer.failures.join(QStringLiteral("; ")))
                                .arg(dialog.answered()));
        return observer.chosen.first();
    }

    // A pick restored from the stored token, with a watcher that would cancel any dialog.
    ContentFilter restoredPick(int &dialogsShown)
    {
        ScreenShareDialog watcher(ScreenShareDialog::Answer::cancel);
        PickObserver observer;
        const ContentFilter filter = pickDisplay(watcher, observer);
        // Reached only after a successful pick. A dialog that the watcher cancels leaves nothing
        // chosen, so pickDisplay() throws and the caller's -1 stays as it was.
        dialogsShown = watcher.answered();
        return filter;
    }

    // With `audio`, the stream captures system audio from the sources `makeSystemAudioSource` makes.
    std::unique_ptr<CaptureStream> startStream(const ContentFilter &filter, CaptureStreamDelegate *delegate,
                                               const std::shared_ptr<CollectedFrames> &frames,
                                               PortalCaptureStream::SystemAudioSourceMaker makeSystemAudioSource = nullptr,
                                               const std::shared_ptr<CollectedFrames> &audio = nullptr)
    {
        PortalCaptureStreamFactory factory(m_sources, std::move(makeSystemAudioSource));
        StreamConfiguration configuration;
        // A null audio collector turns audio capture off here, and the loop below then adds no
        // audio output for it.
        configuration.capturesAudio = bool(audio);
        auto stream = factory.createStream(filter, configuration, delegate);
        for (const auto &[type, collected] : {std::pair(StreamOutputType::screen, frames), std::pair(StreamOutputType::audio, audio)}) {
            if (!collected)
                continue;
            // The handler holds its own shared pointer, so the collector lives as long as the
            // stream can still call it. The second function runs the handler at once on whatever
            // thread delivers the sample.
            stream->addStreamOutput(type, [collected](const SampleBuffer &sample, StreamOutputType) {
                // With the collector as context, a call from another thread is queued to the
                // collector's thread. The sample is captured by value because the handler has
                // returned by the time the queued call runs.
                QMetaObject::invokeMethod(collected.get(), [collected, sample] { collected->append(sample); });
            }, [](std::function<void()> work) { work(); });
        }
        // The factory's streams wait for the GUI thread's portal answers: start off it.
        std::exception_ptr failure;
        // Keeps the GUI thread handling events while the starter thread blocks in waitFor().
        // Blocking here instead would hold up the very answers the start is waiting for.
        QEventLoop loop;
        std::thread starter([&] {
            try {
                QCoro::waitFor(stream->startCapture());
            } catch (...) {
                // An exception that left the thread function would terminate the process, so it is
                // carried over and thrown again after the join, where the test can report it.
                failure = std::current_exception();
            }
            // Queued, since it comes from another thread. A start that finishes before exec() is
            // entered therefore still ends the loop, as the quit waits in the event queue.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit);
        });
        loop.exec();
        starter.join();
        if (failure)
            std::rethrow_exception(failure);
        return stream;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !ScreenCastCapabilities::read())
            QSKIP("needs the GNOME Wayland test desktop (scripts/test-session.sh gnome)");
        // Has to come before the settings are cleared: on Linux QSettings takes its user path from
        // QStandardPaths, and without test mode clear() would empty the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QSettings().clear();
        m_picker.setActive(true);
        m_window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void firstRunAsksTheDesktopAndStreamsTheDisplay()
    {
        QVERIFY(ScreenCastShareableContent(nullptr).hasScreenCaptureAccess());
        ScreenShareDialog dialog(ScreenShareDialog::Answer::shareMonitor);
        PickObserver observer;
        const ContentFilter filter = pickDisplay(dialog, observer);
        QCOMPARE(dialog.answered(), 1);
        QCOMPARE(filter.contentRect().size(), QSizeF(1280, 720));
        QVERIFY(m_sources.tokens().token(PortalContentSharingPicker::tokenKey()));

        StopRecordingDelegate delegate;
        auto frames = std::make_shared<CollectedFrames>();
        auto stream = startStream(filter, &delegate, frames);
        // The first samples may come before any complete frame, so the picture is checked for null
        // before its centre pixel is read. The point (640, 360) is the middle of the 1280 by 720
        // display, which the full-screen window covers.
        QVERIFY(waitForSignalUntil(frames.get(), &CollectedFrames::arrived, [&] { return frames->latest && rgbAt(*frames->latest, 640, 360) == red; }));
        QCOMPARE(frames->latest->width(), 1280);
        // Only a change sends a new frame; between changes the last one repeats.
        m_window.setColour(green);
        QVERIFY(waitForSignalUntil(frames.get(), &CollectedFrames::arrived, [&] { return rgbAt(*frames->latest, 640, 360) == green; }));
        // The window stays green from here on, so the ten further samples must be repeats: with 25
        // counted so far, the wait ends at 35.
        const int before = frames->count;
        QVERIFY(waitForSignalUntil(frames.get(), &CollectedFrames::arrived, [&] { return frames->count >= before + 10; }));
        // Puts the shared window back to red, the colour the screenshot test expects.
        m_window.setColour(red);
        bool stopped = false;
        stream->stopCapture([&](const std::optional<QString> &error) { stopped = !error; });
        // Checked without a wait, so the completion handler has to run before stopCapture()
        // returns. It sets the flag only when there is no error.
        QVERIFY(stopped);
        QVERIFY(delegate.errors.isEmpty());
    }

    void storedTokenRestoresThePickWithoutADialog()
    {
        // Relies on the token stored by the test before it, and copies it before the new pick can
        // replace it.
        const QString used = *m_sources.tokens().token(PortalContentSharingPicker::tokenKey());
        int dialogs = -1;
        const ContentFilter filter = restoredPick(dialogs);
        QCOMPARE(dialogs, 0);
        const std::optional<QString> next = m_sources.tokens().token(PortalContentSharingPicker::tokenKey());
        qInfo() << "restore token" << used << "->" << next.value_or(QString());
        QVERIFY(next);
        QVERIFY(m_sources.take(filter));
    }

    void screenshotOfThePickedDisplay()
    {
        int dialogs = -1;
        const ContentFilter filter = restoredPick(dialogs);
        QCOMPARE(dialogs, 0);
        PortalScreenshotManager screenshots(m_sources);
        const QImage image = awaitTask(screenshots.captureImage(filter, StreamConfiguration()));
        QCOMPARE(image.size(), QSize(1280, 720));
        QCOMPARE(image.pixel(640, 360) & 0xffffff, red);
        StreamConfiguration small;
        small.width = 640;
        small.height = 360;
        int again = -1;
        // Makes a pick of its own for the second capture instead of using the first filter again.
        // The requested size is half the display in both directions, which keeps its shape.
        const QImage scaled = awaitTask(screenshots.captureImage(restoredPick(again), small));
        QCOMPARE(scaled.size(), QSize(640, 360));
    }

    void cancelledDialogChangesNothing()
    {
        m_sources.tokens().drop(PortalContentSharingPicker::tokenKey());
        ScreenShareDialog dialog(ScreenShareDialog::Answer::cancel);
        PickObserver observer;
        // Presents the picker directly, since pickDisplay() treats a cancel as an error and
        // throws.
        m_picker.addObserver(&observer);
        m_picker.present(ShareableContentStyle::display);
        QVERIFY(waitForSignalUntil(&observer, &PickObserver::answered, [&] { return observer.answers() > 0; }, 30000));
        m_picker.removeObserver(&observer);
        QCOMPARE(dialog.answered(), 1);
        QCOMPARE(observer.cancelled, 1);
        QVERIFY(observer.chosen.isEmpty());
        QVERIFY(!m_sources.tokens().token(PortalContentSharingPicker::tokenKey()));
    }

    void refusedOrUnknownTokenFallsBackToTheDialog_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("refused by the portal") << QStringLiteral("0123456789abcdef");
        QTest::newRow("unknown to the desktop") << QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
    }

    void refusedOrUnknownTokenFallsBackToTheDialog()
    {
        QFETCH(QString, token);
        // Each row puts its own token in place, so the run doesn't depend on what the row or test
        // before it left behind.
        m_sources.tokens().store(PortalContentSharingPicker::tokenKey(), token);
        ScreenShareDialog dialog(ScreenShareDialog::Answer::shareMonitor);
        PickObserver observer;
        const ContentFilter filter = pickDisplay(dialog, observer);
        QCOMPARE(dialog.answered(), 1);
        QCOMPARE(filter.contentRect().size(), QSizeF(1280, 720));
        QVERIFY(m_sources.tokens().token(PortalContentSharingPicker::tokenKey()) != token);
        QVERIFY(m_sources.take(filter));
    }

    void lostSystemAudioComesBackWhileThePictureGoesOn()
    {
        int dialogs = -1;
        const ContentFilter filter = restoredPick(dialogs);
        // Only watches the source, which the stream owns. It is declared before the stream, so the
        // maker's reference to it stays valid for the stream's whole life.
        FakeSystemAudioSource *source = nullptr;
        StopRecordingDelegate delegate;
        auto frames = std::make_shared<CollectedFrames>();
        auto audio = std::make_shared<CollectedFrames>();
        auto stream = startStream(filter, &delegate, frames, [&source] {
            auto made = std::make_unique<FakeSystemAudioSource>();
            source = made.get();
            return made;
        }, audio);
        QVERIFY(source && source->isRunning());
        QCOMPARE(source->clock(), stream->synchronizationClock());

        // Set before the running source fails, so that attempts to start again are refused until
        // the test allows them.
        source->failStart(QStringLiteral("Connection refused"));
        source->failWhileRunning(QStringLiteral("Connection to PulseAudio lost"));
        QVERIFY(waitForSignalUntil(&delegate, &StopRecordingDelegate::audioLost, [&] { return !delegate.audioErrors.isEmpty(); }));
        // Only the loss itself is reported, once. The "Connection refused" of a failed restart
        // must not reach the delegate.
        QCOMPARE(delegate.audioErrors, QStringList{"Connection to PulseAudio lost"});
        const int framesBefore = frames->count;
        QVERIFY(waitForSignalUntil(frames.get(), &CollectedFrames::arrived, [&] { return frames->count > framesBefore + 3; }));
        QVERIFY(delegate.errors.isEmpty());

        // Once the server is back, so is the system audio, on the same clock.
        source->failStart(std::nullopt);
        // Waits on picture frames because they keep arriving and so have the condition checked
        // again and again until the source runs.
        QVERIFY(waitForSignalUntil(frames.get(), &CollectedFrames::arrived, [&] { return source->isRunning(); }));
        QCOMPARE(source->clock(), stream->synchronizationClock());
        QVERIFY(source->deliver(source->makeBuffer(MediaTime(4, 1), 480)));
        QVERIFY(waitForSignalUntil(audio.get(), &CollectedFrames::arrived, [&] { return audio->count == 1; }));
        QCOMPARE(delegate.audioErrors.size(), 1);
        bool stopped = false;
        stream->stopCapture([&](const std::optional<QString> &error) { stopped = !error; });
        QVERIFY(stopped);
        QVERIFY(delegate.errors.isEmpty());
    }

    // Last: it ends the portal's backend, which the bus starts again on the next request.
    void desktopEndingTheSessionStopsTheStream()
    {
        int dialogs = -1;
        const ContentFilter filter = restoredPick(dialogs);
        StopRecordingDelegate delegate;
        auto frames = std::make_shared<CollectedFrames>();
        auto stream = startStream(filter, &delegate, frames);
        QVERIFY(waitForSignalUntil(frames.get(), &CollectedFrames::arrived, [&] { return bool(frames->latest); }));
        // The desktop ends the session: mutter takes only its creator's Stop, so the portal's
        // backend goes away, which ends its sessions as the desktop's own indicator would.
        const QDBusReply<uint> backend = QDBusConnection::sessionBus().interface()->servicePid(
            QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"));
        // The process id must be above zero before it goes to kill(), where 0 would signal the
        // test's own process group.
        QVERIFY(backend.isValid() && backend.value() > 0);
        QCOMPARE(::kill(pid_t(backend.value()), SIGTERM), 0);
        // A successful kill() only means the signal was sent, so the end of the session is awaited
        // through the delegate, which must hear of it exactly once.
        QVERIFY(waitForSignalUntil(&delegate, &StopRecordingDelegate::stopped, [&] { return !delegate.errors.isEmpty(); }));
        QCOMPARE(delegate.errors.size(), 1);
        bool stopped = false;
        // Stopping a stream that has already ended must still call its handler. Whether it passes
        // an error doesn't matter here.
        stream->stopCapture([&](const std::optional<QString> &) { stopped = true; });
        QVERIFY(stopped);
    }
};

// Runs the private slots in declaration order, which the token handed from test to test relies on.
QTEST_MAIN(TestPortalScreenCapture)
#include "tst_portalscreencapture.moc"
