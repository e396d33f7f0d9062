/*
 * Runs the X11 screen capture, screenshot, window listing, system audio and picker code against a
 * live X server and checks what comes out. A typical test shows coloured windows, finds them in
 * the shareable content, builds a filter, starts a stream and waits for samples. Samples are
 * queued to the GUI thread and gathered in a shared collector whose signal drives the waits, so a
 * test makes progress while it lets the event loop run. Pixels are then compared with the windows'
 * plain colours or with an image read straight from the server. The tests share one content
 * object, one silent stream factory and one helper process that serves as a foreign window owner.
 */
#include "BuildConfig.h"
#include "SignalWait.h"
#include "StopRecordingDelegate.h"
#include "X11TestWindow.h"
#include "diagnostics/TextError.h"
#include "platform/audio/fake/FakeSystemAudioSource.h"
#include "platform/screen/linux/DialogContentSharingPicker.h"
#include "platform/audio/linux/PulseSystemAudioSource.h"
#include "platform/screen/linux/X11CaptureStream.h"
#include "platform/screen/linux/X11ScreenshotManager.h"
#include "platform/screen/linux/X11ShareableContent.h"

#include <QCoro/QCoroTask>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <future>
#include <thread>

#include <unistd.h>

namespace {

// Written as 0xRRGGBB so that they compare directly with what rgbAt returns and with a QImage
// pixel whose top byte is masked off.
constexpr uint32_t red = 0xff0000, blue = 0x0000ff, green = 0x00ff00;

// Runs queued work on the GUI thread, as the application's queues do.
CallbackQueue guiQueue()
{
    // A queued connection defers the work to the event loop even when the caller is already on the
    // GUI thread. Samples therefore arrive while a test waits, not in the middle of its checks.
    return [](std::function<void()> work) { QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection); };
}

// Reads the pixel as one 32-bit word and drops the top byte, which is not part of the colour:
// 0xffff0000 becomes 0xff0000, equal to red. The coordinates are not checked, so they must lie
// inside the buffer.
uint32_t rgbAt(const PixelBuffer &pixels, int x, int y)
{
    return reinterpret_cast<const uint32_t *>(pixels.row(y))[x] & 0xffffff;
}

// Takes a fresh snapshot at each call and returns a copy, so the result keeps the frame as it was
// at that moment, even if the window later moves or closes.
ShareableWindow findWindow(ShareableContent &content, uint32_t id)
{
    for (const ShareableWindow &window : content.current().windows) {
        if (window.windowID == id)
            return window;
    }
    // An unlisted window throws instead of returning an empty value, so a test cannot go on with a
    // filter for no window.
    throw TextError(QStringLiteral("window %1 is not listed").arg(id));
}

// The samples of one output, as the GUI thread receives them.
class CollectedSamples : public QObject
{
    Q_OBJECT

public:
    // Stores the sample before emitting, because the waiting conditions look at the list when the
    // signal comes.
    void append(const SampleBuffer &sample)
    {
        samples.append(sample);
        emit arrived();
    }

    // Searches from the newest sample back and skips those with another status, such as idle. The
    // result is null until a complete frame has come. As samples are not removed, a test that has
    // once waited for a complete frame may dereference later results.
    std::shared_ptr<const PixelBuffer> lastComplete() const
    {
        for (auto it = samples.crbegin(); it != samples.crend(); ++it) {
            if (it->sampleAttachments()->first().value(SampleBuffer::frameStatusKey).toInt() == int(SampleBuffer::FrameStatus::complete))
                return it->imageBuffer();
        }
        return nullptr;
    }

    // In order of arrival, idle frames included, which the timing test needs to compare
    // neighbours.
    QList<SampleBuffer> samples;

signals:
    void arrived();
};

// Waits until the condition holds, checking it after each sample.
bool waitForSamples(const CollectedSamples &collected, const std::function<bool()> &condition)
{
    // Each arriving sample is already in the list by the time the condition runs. A false result
    // means the condition was not met, so callers wrap the call in QVERIFY.
    return waitForSignalUntil(&collected, &CollectedSamples::arrived, condition);
}

// Reports the window manager's changes to the top-level windows: to their list on the root window,
// and to their frames being mapped, moved or resized.
class TopLevelChanges : public QObject
{
    Q_OBJECT

public:
    // Opens a connection of its own to the display named by DISPLAY, so these events do not mix
    // with those of Qt or of the capture code.
    TopLevelChanges()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_notifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read)
    {
        // Property changes on the root window cover the window manager's lists, and substructure
        // notification covers the mapping, moving and resizing of the root's direct children.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root, XCB_CW_EVENT_MASK,
                                     &events);
        // A round trip: the selection holds before the caller changes anything.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        // The notifier tells that the socket has data, not how many events it holds. The loop
        // empties the queue and emits once for the whole batch, as listeners look at the current
        // state and not at single events.
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
            bool any = false;
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                // xcb hands over ownership of each event, so it is freed here even though its
                // content is not used.
                std::free(event);
                any = true;
            }
            // The socket can become readable without an event coming of it, and then nothing is
            // reported.
            if (any)
                emit changed();
        });
    }
    ~TopLevelChanges() override { xcb_disconnect(m_connection); }

signals:
    void changed();

private:
    // Must stay declared before m_notifier: members are initialised in this order, and the
    // notifier takes its descriptor from the connection.
    xcb_connection_t *m_connection;
    QSocketNotifier m_notifier;
};

// Keeps what the picker reports, so a test can check both that a callback came and that no other
// one did.
struct RecordingObserver : ContentSharingPickerObserver
{
    void contentSharingPickerDidUpdate(ContentSharingPicker &, const ContentFilter &filter) override { chosen.append(filter); }
    void contentSharingPickerDidCancel(ContentSharingPicker &) override { ++cancelled; }
    void contentSharingPickerStartDidFail(const QString &error) override { failures.append(error); }
    QList<ContentFilter> chosen;
    int cancelled = 0;
    QStringList failures;
};

} // namespace

// Each private slot is a test of its own, but the members live for the whole run, so a test must
// not leave them changed for the next.
class TestX11ScreenCapture : public QObject
{
    Q_OBJECT

private:
    X11ShareableContent m_content;
    // Built with no audio source factory. Tests of system audio make their own factory instead.
    X11CaptureStreamFactory m_streams{nullptr};
    // A live process other than this one, whose process ID test windows can claim as their
    // owner's.
    QProcess m_otherProcess;

    std::unique_ptr<X11TestWindow> showWindow(X11TestWindow::Properties properties)
    {
        // The window lives as long as the returned pointer, so a test keeps it in a variable even
        // when it does not use it again.
        auto window = std::make_unique<X11TestWindow>(properties);
        // qFatal ends the run. QVERIFY is no choice here, since it expands to a plain return and
        // this function has to return a window.
        if (!window->waitUntilShown())
            qFatal("the window manager did not show the test window");
        return window;
    }

    std::unique_ptr<CaptureStream> startStream(const ContentFilter &filter, StreamConfiguration configuration,
                                               CaptureStreamDelegate *delegate, const std::shared_ptr<CollectedSamples> &collected)
    {
        auto stream = m_streams.createStream(filter, configuration, delegate);
        // Frames queued before the stop may still arrive after the test is done with them.
        stream->addStreamOutput(StreamOutputType::screen, [collected](const SampleBuffer &sample, StreamOutputType) {
            collected->append(sample);
        }, guiQueue());
        // Runs the event loop until the start has finished, and throws here if it failed. The
        // output is added before that, so the first frame is not missed.
        QCoro::waitFor(stream->startCapture());
        return stream;
    }

    // A display stream with system audio, whose audio samples go to `audio`.
    std::unique_ptr<CaptureStream> startAudioStream(CaptureStreamFactory &streams, CaptureStreamDelegate *delegate,
                                                    const std::shared_ptr<CollectedSamples> &audio,
                                                    const std::shared_ptr<CollectedSamples> &frames = nullptr)
    {
        // Width and height are left at their defaults, as the audio tests look at the arrival of
        // frames and not at their pixels.
        StreamConfiguration configuration;
        configuration.capturesAudio = true;
        auto stream = streams.createStream(ContentFilter::displayExcluding(m_content.current().displays.first(), {}, {}), configuration,
                                           delegate);
        stream->addStreamOutput(StreamOutputType::audio, [audio](const SampleBuffer &sample, StreamOutputType type) {
            if (type == StreamOutputType::audio)
                audio->append(sample);
        }, guiQueue());
        // Frames are collected on request. A test that needs to know that the stream is still
        // alive passes a collector for them.
        if (frames)
            stream->addStreamOutput(StreamOutputType::screen, [frames](const SampleBuffer &sample, StreamOutputType) { frames->append(sample); },
                                    guiQueue());
        QCoro::waitFor(stream->startCapture());
        return stream;
    }

    // The error that starting throws, through co_await as callers see it.
    static QCoro::Task<std::optional<QString>> startFailure(CaptureStream &stream)
    {
        // The exception has to be caught inside a coroutine, because it surfaces at the co_await.
        // A start that succeeds gives nullopt, which compares unequal to any expected message.
        try {
            co_await stream.startCapture();
        } catch (const TextError &error) {
            co_return error.description();
        }
        co_return std::nullopt;
    }

    // Shows a window of this process and waits until the shareable content lists it on screen,
    // where it was asked to be.
    bool showOwnWindow(QWidget &window, const QString &title, const QRect &geometry)
    {
        // Created before the window is shown, so the selection is in place and the changes caused
        // by show() are not missed.
        TopLevelChanges changes;
        window.setWindowTitle(title);
        window.setGeometry(geometry);
        window.show();
        // Lists the windows anew after each change, since being mapped, listed and placed can come
        // as separate steps.
        return waitForSignalUntil(&changes, &TopLevelChanges::changed, [&] {
            const QList<ShareableWindow> windows = m_content.current().windows;
            return std::any_of(windows.cbegin(), windows.cend(), [&](const ShareableWindow &listed) {
                // Asks for the centre of the wanted geometry and not for an equal frame, which
                // leaves room for a small shift by the window manager. For QRect(700, 100, 200,
                // 150) the point is about (799, 174).
                return listed.windowID == uint32_t(window.winId()) && listed.isOnScreen && listed.frame.contains(geometry.center());
            });
        });
    }

    // Relies on stopCapture calling back before it returns: the result is read on the next line
    // from a local variable that the callback refers to. A failed QVERIFY marks the test as failed
    // but leaves just this helper, so the caller runs on.
    static void stopStream(CaptureStream &stream)
    {
        bool stopped = false;
        stream.stopCapture([&stopped](const std::optional<QString> &error) { stopped = !error; });
        QVERIFY(stopped);
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so a missing desktop
        // gives one clear message instead of many.
        QVERIFY2(m_content.hasScreenCaptureAccess(), "needs the test desktop (scripts/test-session.sh)");
        // The command itself does not matter; it has to stay alive with its own process ID while
        // the tests run, here for up to 300 seconds.
        m_otherProcess.start(QStringLiteral("sleep"), {QStringLiteral("300")});
        QVERIFY(m_otherProcess.waitForStarted());
    }

    void cleanupTestCase()
    {
        m_otherProcess.kill();
        // Waits for the end, as a QProcess should not be destroyed while its process still runs.
        m_otherProcess.waitForFinished();
    }

    void listsWindowsWithTitlesOwnersAndFrames()
    {
        // The process ID is that of the helper, so the owner found for this window must differ
        // from this test's own process.
        const auto meeting = showWindow({.title = QStringLiteral("Zoom Meeting"), .instanceName = "zoom", .className = "zoom",
                                         .pid = uint32_t(m_otherProcess.processId()), .geometry = QRect(50, 60, 300, 200)});
        const auto legacy = showWindow({.title = QStringLiteral("Old client"), .legacyTitle = true, .instanceName = "xold",
                                        .className = "XOld", .geometry = QRect(400, 300, 200, 100)});

        // Both windows are looked up in one snapshot, because their indexes can be compared only
        // within the same list.
        const ShareableContentSnapshot snapshot = m_content.current();
        qsizetype meetingIndex = -1, legacyIndex = -1;
        for (qsizetype i = 0; i < snapshot.windows.size(); ++i) {
            if (snapshot.windows[i].windowID == meeting->id())
                meetingIndex = i;
            if (snapshot.windows[i].windowID == legacy->id())
                legacyIndex = i;
        }
        QVERIFY(meetingIndex >= 0 && legacyIndex > meetingIndex); // bottom first: the later window is on top

        const ShareableWindow &zoom = snapshot.windows[meetingIndex];
        QCOMPARE(zoom.title, QString("Zoom Meeting"));
        QVERIFY(zoom.isOnScreen);
        QCOMPARE(zoom.frame.size(), QSizeF(300, 200));
        QVERIFY(zoom.owningApplication);
        // The expected identifier is not the window class "zoom" itself: the listing has to
        // translate the class into the application's identifier.
        QCOMPARE(zoom.owningApplication->applicationIdentifier, QString("us.zoom.xos"));
        QCOMPARE(zoom.owningApplication->processID, m_otherProcess.processId());
        // The owner must also appear in the snapshot's list of applications, equal to the copy
        // held by the window.
        QVERIFY(snapshot.applications.contains(*zoom.owningApplication));

        // Neither _NET_WM_NAME nor _NET_WM_PID: WM_NAME gives the title and XRes the owner, this test.
        const ShareableWindow &old = snapshot.windows[legacyIndex];
        QCOMPARE(old.title, QString("Old client"));
        QVERIFY(old.owningApplication);
        QCOMPARE(old.owningApplication->processID, int64_t(getpid()));
        QCOMPARE(old.owningApplication->applicationIdentifier, QString(BuildConfig::applicationId));

        // Fixes the desktop that other tests build on: one display at the origin, 1920 by 1080, at
        // scale 1. Points in a window's frame can therefore be used directly as pixel positions in
        // a display frame.
        QCOMPARE(snapshot.displays.size(), 1);
        QCOMPARE(snapshot.displays.first().frame, QRectF(0, 0, 1920, 1080));
        QCOMPARE(snapshot.displays.first().pointPixelScale, 1.0);
    }

    void windowFilterShowsTheWindowEvenWhenCovered()
    {
        const auto covered = showWindow({.title = QStringLiteral("Covered"), .geometry = QRect(200, 200, 320, 240), .colour = red});
        // Shown second and so on top. It spans 150 to 570 across and 150 to 490 down, which
        // encloses the first window's 200 to 520 and 200 to 440, so no part of the red window is
        // left visible.
        const auto cover = showWindow({.title = QStringLiteral("Cover"), .geometry = QRect(150, 150, 420, 340), .colour = blue});
        const ContentFilter filter = ContentFilter::desktopIndependentWindow(findWindow(m_content, covered->id()));

        StreamConfiguration configuration;
        configuration.width = 320;
        configuration.height = 240;
        StopRecordingDelegate delegate;
        auto collected = std::make_shared<CollectedSamples>();
        auto stream = startStream(filter, configuration, &delegate, collected);
        QVERIFY(waitForSamples(*collected, [&] { return bool(collected->lastComplete()); }));
        stopStream(*stream);
        const auto pixels = collected->lastComplete();
        QCOMPARE(QSize(pixels->width(), pixels->height()), QSize(320, 240));
        // Points near two opposite corners and one in the middle. Blue at any of them would mean
        // that the screen was read instead of the window.
        QCOMPARE(rgbAt(*pixels, 10, 10), red);
        QCOMPARE(rgbAt(*pixels, 160, 120), red);
        QCOMPARE(rgbAt(*pixels, 310, 230), red);

        // The screenshot takes the same path.
        const QImage image = QCoro::waitFor(X11ScreenshotManager().captureImage(filter, StreamConfiguration()));
        // The configuration passed here sets no size, so the size of the image follows from the
        // window.
        QCOMPARE(image.size(), QSize(320, 240));
        QCOMPARE(image.pixel(160, 120) & 0xffffff, red);
        QVERIFY(delegate.errors.isEmpty());
    }

    void displayFilterMatchesTheScreen()
    {
        const auto window = showWindow({.title = QStringLiteral("Green"), .geometry = QRect(600, 400, 300, 200), .colour = green});
        const ShareableDisplay display = m_content.current().displays.first();
        StopRecordingDelegate delegate;
        auto collected = std::make_shared<CollectedSamples>();
        auto stream = startStream(ContentFilter::displayExcluding(display, {}, {}), StreamConfiguration(), &delegate, collected);
        QVERIFY(waitForSamples(*collected, [&] { return bool(collected->lastComplete()); }));
        stopStream(*stream);
        const auto pixels = collected->lastComplete();
        // No size was configured, so the frame has the display's full resolution.
        QCOMPARE(QSize(pixels->width(), pixels->height()), QSize(1920, 1080));

        // The position comes from the listing and not from the requested geometry, since the
        // window manager has the last word on placement.
        const ShareableWindow shown = findWindow(m_content, window->id());
        const QPoint inside = shown.frame.center().toPoint();
        QCOMPARE(rgbAt(*pixels, inside.x(), inside.y()), green);

        // Row by row as the server has it, away from the cursor.
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // The row at 450 is meant to cross the green window, requested from y 400 to 600, and the
        // other two pass above and below it.
        for (int y : {100, 450, 900}) {
            xcb_get_image_reply_t *row = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, int16_t(y), 1920, 1, ~0u), nullptr);
            QVERIFY(row);
            // The top byte is masked on the server's side as well, because rgbAt drops it and it
            // carries no colour.
            const auto *server = reinterpret_cast<const uint32_t *>(xcb_get_image_data(row));
            // Mismatches are counted first, so that a failure reports how many pixels of the row
            // differ instead of stopping at the first.
            int differing = 0;
            for (int x = 100; x < 1920; ++x)
                differing += (server[x] & 0xffffff) != rgbAt(*pixels, x, y);
            free(row);
            QCOMPARE(differing, 0);
        }
        xcb_disconnect(c);
    }

    void displayFilterCoversExcludedWindows()
    {
        const auto hidden = showWindow({.title = QStringLiteral("Secret"), .geometry = QRect(700, 500, 200, 150), .colour = red});
        const ShareableWindow window = findWindow(m_content, hidden->id());
        StreamConfiguration configuration;
        // Set explicitly because the expected pixel value, 0, is this background colour drawn in
        // place of the red window.
        configuration.backgroundColor = Qt::black;
        StopRecordingDelegate delegate;
        auto collected = std::make_shared<CollectedSamples>();
        auto stream = startStream(ContentFilter::displayExcluding(m_content.current().displays.first(), {}, {window}), configuration,
                                  &delegate, collected);
        QVERIFY(waitForSamples(*collected, [&] { return bool(collected->lastComplete()); }));
        stopStream(*stream);
        // With the display at the origin and scale 1, the centre of the window's frame is also its
        // pixel position in the captured image.
        const QPoint inside = window.frame.center().toPoint();
        QCOMPARE(rgbAt(*collected->lastComplete(), inside.x(), inside.y()), 0u);
    }

    void frameTimesAdvanceAtTheFrameInterval_data()
    {
        QTest::addColumn<MediaTime>("configured");
        QTest::addColumn<double>("expected");
        QTest::newRow("1/30 s") << MediaTime(1, 30) << 1.0 / 30;
        QTest::newRow("1/10 s") << MediaTime(1, 10) << 0.1;
        // An interval of 1/120 s is shorter than the stream allows, so both the steps and the
        // frame durations are expected at 1/30 s.
        QTest::newRow("faster than 30 fps is held at 30") << MediaTime(1, 120) << 1.0 / 30;
    }

    void frameTimesAdvanceAtTheFrameInterval()
    {
        QFETCH(MediaTime, configured);
        QFETCH(double, expected);
        const auto window = showWindow({.title = QStringLiteral("Still"), .geometry = QRect(100, 700, 160, 120), .colour = blue});
        StreamConfiguration configuration;
        configuration.minimumFrameInterval = configured;
        StopRecordingDelegate delegate;
        auto collected = std::make_shared<CollectedSamples>();
        auto stream = startStream(ContentFilter::desktopIndependentWindow(findWindow(m_content, window->id())), configuration,
                                  &delegate, collected);
        // Six samples give five steps to measure. The count includes idle frames, which is why the
        // window may stay unchanged.
        QVERIFY(waitForSamples(*collected, [&] { return collected->samples.size() >= 6; }));
        stopStream(*stream);

        // The clock is still available after the stop, and the first frame must not be stamped
        // later than its present time.
        const MediaClock clock = *stream->synchronizationClock();
        QVERIFY(collected->samples.first().presentationTimeStamp() <= clock.now());
        // The first frame has to be complete, as there is no earlier one whose pixels it could
        // share.
        QCOMPARE(collected->samples.first().sampleAttachments()->first().value(SampleBuffer::frameStatusKey).toInt(),
                 int(SampleBuffer::FrameStatus::complete));
        for (qsizetype i = 1; i < collected->samples.size(); ++i) {
            const SampleBuffer &frame = collected->samples[i];
            // Allows 5 percent below the interval: at 1/30 s a step must be at least about 0.0317
            // s, at 1/10 s at least 0.095 s. There is no upper limit, so a tick missed on a busy
            // machine does not fail the test.
            const double step = (frame.presentationTimeStamp() - collected->samples[i - 1].presentationTimeStamp()).seconds();
            // Never closer than the interval; the ticks are scheduled, so they stay on its grid.
            QVERIFY2(step >= expected * 0.95, qPrintable(QString::number(step)));
            QCOMPARE(frame.duration().seconds(), expected);
            // Nothing changes in a still window: later frames are idle and share the pixels.
            QCOMPARE(frame.sampleAttachments()->first().value(SampleBuffer::frameStatusKey).toInt(), int(SampleBuffer::FrameStatus::idle));
            // Compares the pointers and not the pixels: an idle frame must refer to the very same
            // buffer.
            QCOMPARE(frame.imageBuffer(), collected->samples.first().imageBuffer());
        }
    }

    void drawingGivesANewCompleteFrame_data()
    {
        QTest::addColumn<bool>("wholeDisplay");
        QTest::newRow("window") << false;
        QTest::newRow("display") << true;
    }

    void drawingGivesANewCompleteFrame()
    {
        QFETCH(bool, wholeDisplay);
        const auto window = showWindow({.title = QStringLiteral("Changing"), .geometry = QRect(900, 200, 200, 160), .colour = red});
        const ShareableWindow shown = findWindow(m_content, window->id());
        // The two filters use different coordinates. A display frame needs the position on the
        // screen, while in a window frame the centre of 200 by 160 is (100, 80).
        const QPoint probe = wholeDisplay ? shown.frame.center().toPoint() : QPoint(100, 80);
        const ContentFilter filter = wholeDisplay ? ContentFilter::displayExcluding(m_content.current().displays.first(), {}, {})
                                                  : ContentFilter::desktopIndependentWindow(shown);
        StopRecordingDelegate delegate;
        auto collected = std::make_shared<CollectedSamples>();
        auto stream = startStream(filter, StreamConfiguration(), &delegate, collected);
        QVERIFY(waitForSamples(*collected, [&] { return bool(collected->lastComplete()); }));
        // Confirms the old colour first, so that the green found later can come only from the
        // repainting.
        QCOMPARE(rgbAt(*collected->lastComplete(), probe.x(), probe.y()), red);
        window->setColour(green);
        // Idle frames may arrive in between. They are passed over, and the wait ends once the
        // newest complete frame shows the new colour.
        QVERIFY(waitForSamples(*collected, [&] { return rgbAt(*collected->lastComplete(), probe.x(), probe.y()) == green; }));
        stopStream(*stream);
    }

    void theCursorIsDrawnInWhereItIs()
    {
        const auto window = showWindow({.title = QStringLiteral("Pointed at"), .geometry = QRect(1200, 600, 200, 160), .colour = red});
        const ShareableWindow shown = findWindow(m_content, window->id());
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // The destination is given in root window coordinates. The flush is needed because xcb
        // buffers requests, and nothing else on this connection would send them.
        const auto warp = [c, root](QPoint to) {
            xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, int16_t(to.x()), int16_t(to.y()));
            xcb_flush(c);
        };
        // Parks the pointer outside the window before the stream starts, so that the first frame
        // shows the window without it.
        warp(QPoint(5, 5));
        StopRecordingDelegate delegate;
        auto collected = std::make_shared<CollectedSamples>();
        auto stream = startStream(ContentFilter::desktopIndependentWindow(shown), StreamConfiguration(), &delegate, collected);
        // QRect::bottom() and right() are inclusive, hence the <= in both loops: a top of 70 and a
        // height of 20 cover the rows 70 to 89.
        const auto redPixels = [](const PixelBuffer &pixels, QRect area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += rgbAt(pixels, x, y) == red;
            return count;
        };
        // In window coordinates, the columns 90 to 109 and rows 70 to 89 around the centre (100,
        // 80). That is 20 times 20, so 400 red pixels mean that no cursor is there.
        const QRect aroundCentre(90, 70, 20, 20);
        QVERIFY(waitForSamples(*collected, [&] { return bool(collected->lastComplete()); }));
        QCOMPARE(redPixels(*collected->lastComplete(), aroundCentre), 400);

        // Adds the window's position on the screen to its centre, as the pointer is moved in root
        // coordinates while the frame is checked in window coordinates.
        warp(shown.frame.topLeft().toPoint() + QPoint(100, 80));
        QVERIFY(waitForSamples(*collected, [&] { return redPixels(*collected->lastComplete(), aroundCentre) < 400; }));
        // A point far from the pointer stays red, so the drop in the count comes from the cursor
        // and not from a change of the whole window.
        QCOMPARE(rgbAt(*collected->lastComplete(), 10, 150), red);
        warp(QPoint(5, 5));
        // Moving away must bring back all 400 pixels: the cursor may not stay behind in later
        // frames, although the window itself has not been repainted.
        QVERIFY(waitForSamples(*collected, [&] { return redPixels(*collected->lastComplete(), aroundCentre) == 400; }));
        stopStream(*stream);
        xcb_disconnect(c);
    }

    void closedWindowStopsTheStreamThroughTheDelegate()
    {
        auto window = showWindow({.title = QStringLiteral("Closing"), .geometry = QRect(300, 300, 200, 200)});
        StopRecordingDelegate delegate;
        auto collected = std::make_shared<CollectedSamples>();
        auto stream = startStream(ContentFilter::desktopIndependentWindow(findWindow(m_content, window->id())), StreamConfiguration(),
                                  &delegate, collected);
        // Waits for a first sample, so that the window is closed under a running stream and not
        // during its start.
        QVERIFY(waitForSamples(*collected, [&] { return !collected->samples.isEmpty(); }));
        window->destroy();
        QVERIFY(waitForSignalUntil(&delegate, &StopRecordingDelegate::stopped, [&] { return !delegate.errors.isEmpty(); }));
        QCOMPARE(delegate.errors, QStringList{"The captured window was closed"});
        // A stream still running delivers a frame every interval, idle or not: ten pass without one.
        const qsizetype delivered = collected->samples.size();
        QSignalSpy later(collected.get(), &CollectedSamples::arrived);
        // Seconds times 10'000 is ten intervals in milliseconds; an interval of 1/30 s would give
        // 333. The result of wait() is ignored because a timeout is the good case, and a late
        // sample shows up in the count below.
        later.wait(int(StreamConfiguration().minimumFrameInterval.seconds() * 10'000));
        QCOMPARE(collected->samples.size(), delivered);
    }

    void startingOnAClosedWindowFails()
    {
        auto window = showWindow({.title = QStringLiteral("Gone")});
        // Looked up while the window still exists, since findWindow throws for one that is no
        // longer listed.
        const ShareableWindow gone = findWindow(m_content, window->id());
        window->destroy();
        window.reset();
        StopRecordingDelegate delegate;
        // Creating the stream for a vanished window succeeds; the error is reported by the start.
        auto stream = m_streams.createStream(ContentFilter::desktopIndependentWindow(gone), {}, &delegate);
        QCOMPARE(QCoro::waitFor(startFailure(*stream)), QString("The window to capture no longer exists"));
    }

    void systemAudioComesOnTheStreamClock()
    {
        FakeSystemAudioSource *source = nullptr;
        // The stream owns the source it gets from here, and the raw pointer lets the test steer
        // it. The pointer is updated whenever the factory is asked, and is usable as long as that
        // source lives.
        X11CaptureStreamFactory streams([&source] {
            auto made = std::make_unique<FakeSystemAudioSource>();
            source = made.get();
            return made;
        });
        StopRecordingDelegate delegate;
        auto audio = std::make_shared<CollectedSamples>();
        auto frames = std::make_shared<CollectedSamples>();
        auto stream = startAudioStream(streams, &delegate, audio, frames);
        QVERIFY(source && source->isRunning());
        // Source and stream must share one clock, or the time stamps of sound and picture could
        // not be compared.
        QCOMPARE(source->clock(), stream->synchronizationClock());

        // Stamped by hand with 3/10 s, a value that must come out unchanged at the far end of the
        // stream.
        QVERIFY(source->deliver(source->makeBuffer(MediaTime(3, 10), 480)));
        QVERIFY(waitForSamples(*audio, [&] { return !audio->samples.isEmpty(); }));
        QCOMPARE(audio->samples.size(), 1);
        QCOMPARE(audio->samples.first().presentationTimeStamp(), MediaTime(3, 10));

        // The audio server going away ends the system audio, not the stream: frames keep coming.
        source->failStart(QStringLiteral("Connection refused"));
        // Starting was made to fail before this call, so an attempt to restart cannot succeed
        // before the checks below have seen the source stopped.
        source->failWhileRunning(QStringLiteral("Connection to PulseAudio lost"));
        QVERIFY(waitForSignalUntil(&delegate, &StopRecordingDelegate::audioLost, [&] { return !delegate.audioErrors.isEmpty(); }));
        QCOMPARE(delegate.audioErrors, QStringList{"Connection to PulseAudio lost"});
        const qsizetype framesBefore = frames->samples.size();
        // At least four more frames must come, more than one or two that might already have been
        // queued when the audio was lost.
        QVERIFY(waitForSamples(*frames, [&] { return frames->samples.size() > framesBefore + 3; }));
        QVERIFY(delegate.errors.isEmpty());
        QVERIFY(!source->isRunning());

        // Once the server is back, so is the system audio, on the same clock.
        source->failStart(std::nullopt);
        // Frames serve as the heartbeat of this wait: nothing here signals a restart, so the state
        // is looked at each time a frame arrives.
        QVERIFY(waitForSamples(*frames, [&] { return source->isRunning(); }));
        QCOMPARE(source->clock(), stream->synchronizationClock());
        QVERIFY(source->deliver(source->makeBuffer(MediaTime(4, 1), 480)));
        QVERIFY(waitForSamples(*audio, [&] { return audio->samples.size() == 2; }));
        QCOMPARE(audio->samples.last().presentationTimeStamp(), MediaTime(4, 1));
        // Still the one error from before: coming back is not reported as another loss.
        QCOMPARE(delegate.audioErrors.size(), 1);
        stopStream(*stream);
    }

    void systemAudioFromTheSpeakersMonitor()
    {
        // Uses the real audio source, so this test needs a PulseAudio server to connect to.
        X11CaptureStreamFactory streams([] { return std::make_unique<PulseSystemAudioSource>(); });
        StopRecordingDelegate delegate;
        auto audio = std::make_shared<CollectedSamples>();
        auto stream = startAudioStream(streams, &delegate, audio);
        QVERIFY(waitForSamples(*audio, [&] { return audio->samples.size() >= 2; }));
        stopStream(*stream);
        const MediaTime now = stream->synchronizationClock()->now();
        // The stamps must lie before the clock's present time and must advance, which ties the
        // recorded audio to the stream's own clock.
        QVERIFY(audio->samples.first().presentationTimeStamp() < now);
        QVERIFY(audio->samples.last().presentationTimeStamp() > audio->samples.first().presentationTimeStamp());
        QVERIFY(delegate.errors.isEmpty());
    }

    void pickerListsWindowsAndReportsChoiceAndCancel()
    {
        const auto offered = showWindow({.title = QStringLiteral("Offered"), .instanceName = "zoom", .className = "zoom",
                                         .pid = uint32_t(m_otherProcess.processId()), .geometry = QRect(100, 100, 200, 150)});
        // Has the same class and process as the offered window, so it can be left out only by its
        // window ID, not by its application.
        const auto excluded = showWindow({.title = QStringLiteral("Excluded"), .instanceName = "zoom", .className = "zoom",
                                          .pid = uint32_t(m_otherProcess.processId()), .geometry = QRect(400, 100, 200, 150)});
        QWidget own;
        QVERIFY(showOwnWindow(own, QStringLiteral("Own window"), QRect(700, 100, 200, 150)));

        DialogContentSharingPicker picker(m_content, &X11ScreenshotManager::thumbnail);
        RecordingObserver first, second;
        picker.addObserver(&first);
        picker.addObserver(&second);
        // Presented before the picker is active on purpose: that must reach the observers as a
        // failure.
        picker.present(ShareableContentStyle::window);
        QCOMPARE(first.failures, QStringList{"The content-sharing picker is not active"});

        picker.setActive(true);
        // Starts from the picker's current configuration and changes just the two exclusion lists,
        // one for this application's windows and one for the single window.
        ContentSharingPickerConfiguration configuration = *picker.configuration();
        configuration.excludedBundleIDs = {QString(BuildConfig::applicationId)};
        configuration.excludedWindowIDs = {excluded->id()};
        picker.setConfiguration(configuration);
        picker.present(ShareableContentStyle::window);
        // The dialog exists as soon as present() returns, so the test can operate it without a
        // nested event loop.
        QVERIFY(picker.dialog());
        auto *list = picker.dialog()->findChild<QListWidget *>(QStringLiteral("windowList"));
        QVERIFY(list);
        QStringList titles;
        QListWidgetItem *offeredItem = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            // The full window title is read from the item's tool tip.
            titles.append(list->item(i)->toolTip());
            if (list->item(i)->toolTip() == QString("Offered"))
                offeredItem = list->item(i);
        }
        QVERIFY2(offeredItem, qPrintable(titles.join(", ")));
        QVERIFY(!titles.contains("Excluded"));
        QVERIFY(!titles.contains("Own window"));
        // The thumbnail function given to the picker must have produced a picture for this item.
        QVERIFY(!offeredItem->icon().isNull());

        // The selection has to be made before the click, because the accepted dialog reports the
        // current item.
        list->setCurrentItem(offeredItem);
        auto *buttons = picker.dialog()->findChild<QDialogButtonBox *>();
        buttons->buttons().constFirst()->click();
        QCOMPARE(first.chosen.size(), 1);
        QCOMPARE(second.chosen.size(), 1);
        // get_if gives null if the filter holds another kind of content, so a display filter would
        // fail here instead of being misread.
        const auto *chosen = std::get_if<ContentFilter::Window>(&first.chosen.first().content());
        QVERIFY(chosen);
        QCOMPARE(chosen->window.windowID, offered->id());
        QVERIFY(!picker.dialog());

        // From here on just the first observer may hear of the cancelling, which the two counters
        // below tell apart.
        picker.removeObserver(&second);
        picker.present(ShareableContentStyle::display);
        QVERIFY(picker.dialog()->findChild<QListWidget *>(QStringLiteral("displayList")));
        picker.dialog()->reject();
        QCOMPARE(first.cancelled, 1);
        QCOMPARE(second.cancelled, 0);
        QCOMPARE(picker.configuration(), configuration);
    }

    void pickerDisplayChoiceLeavesOwnWindowsOut()
    {
        QWidget own;
        QVERIFY(showOwnWindow(own, QStringLiteral("Toolbar"), QRect(500, 500, 200, 150)));

        // No thumbnail function is given, as this test deals with the list of displays.
        DialogContentSharingPicker picker(m_content, nullptr);
        RecordingObserver observer;
        picker.addObserver(&observer);
        picker.setActive(true);
        ContentSharingPickerConfiguration configuration;
        configuration.allowedPickerModes = ContentSharingPickerMode::singleDisplay;
        picker.setConfiguration(configuration);
        // Asks for windows although the configuration allows displays alone. The allowed modes
        // win, and no window list is made.
        picker.present(ShareableContentStyle::window);
        QVERIFY(!picker.dialog()->findChild<QListWidget *>(QStringLiteral("windowList")));
        auto *list = picker.dialog()->findChild<QListWidget *>(QStringLiteral("displayList"));
        list->setCurrentRow(0);
        picker.dialog()->accept();
        QCOMPARE(observer.chosen.size(), 1);
        const ContentFilter filter = observer.chosen.first();
        // Points into the local copy of the filter, which therefore has to outlive it.
        const auto *display = std::get_if<ContentFilter::DisplayExcluding>(&filter.content());
        QVERIFY(display);
        QVERIFY(std::any_of(display->excludedApplications.cbegin(), display->excludedApplications.cend(),
                            [](const RunningApplication &application) { return application.processID == getpid(); }));
        // Besides the filter's content, the picture itself is checked: the screenshot must leave
        // this process's window out.
        const QImage image = X11ScreenshotManager::grabImage(filter, StreamConfiguration());
        // The middle of the window, 500 + 200 / 2 across and 500 + 150 / 2 down. With the default
        // configuration, black is expected in its place.
        QCOMPARE(image.pixel(600, 575) & 0xffffff, 0u);
    }

    void accessCheckDoesNotWaitForASlowQuery()
    {
        X11ShareableContent content;
        // Asked once before the grab, while the server still answers.
        QVERIFY(content.hasScreenCaptureAccess());
        // While another client holds the server grabbed, it answers nobody else: a query of ours
        // stalls as it would on a slow server.
        xcb_connection_t *grabber = xcb_connect(nullptr, nullptr);
        xcb_grab_server(grabber);
        // Waits for a reply, so the grab request has been sent and handled. Without this round
        // trip it could still sit in xcb's buffer when the query starts.
        std::free(xcb_get_input_focus_reply(grabber, xcb_get_input_focus(grabber), nullptr));
        // The async policy forces a thread of its own; a deferred call would not run until get()
        // and would leave nothing to compete with.
        auto query = std::async(std::launch::async, [&] { return content.current().displays.size(); });
        // Give the query time to take the connection (away from the event loop, which may talk to the
        // server too); had it not yet, the check below passes anyway.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto check = std::async(std::launch::async, [&] { return content.hasScreenCaptureAccess(); });
        // The outcome is stored and checked after the ungrab. QVERIFY returns on failure, and the
        // futures then wait for their threads in their destructors, which would hang while the
        // server is still grabbed.
        const bool answeredAtOnce = check.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
        xcb_ungrab_server(grabber);
        xcb_disconnect(grabber);
        QVERIFY(answeredAtOnce);
        QVERIFY(check.get());
        // Now that the server answers again, the stalled query must finish with a proper result.
        QVERIFY(query.get() > 0);
    }

    void noCaptureAccessWithoutAnX11Session()
    {
        const QByteArray display = qgetenv("DISPLAY");
        // Names a display number on which no server is expected, so a connection opened from now
        // on fails.
        qputenv("DISPLAY", ":4711");
        X11ShareableContent elsewhere;
        const bool access = elsewhere.hasScreenCaptureAccess();
        // The two calls differ in how they fail: the access check answers false, while listing the
        // content throws.
        QVERIFY_THROWS_EXCEPTION(TextError, elsewhere.current());
        qputenv("DISPLAY", display);
        QVERIFY(!access);

        // DISPLAY is valid again here, so a refusal can come only from the session type, even
        // though an X server can be reached.
        qputenv("XDG_SESSION_TYPE", "wayland");
        const bool underWayland = X11ShareableContent().hasScreenCaptureAccess();
        qunsetenv("XDG_SESSION_TYPE");
        QVERIFY(!underWayland);
    }
};

// Provides main(), which sets up the application object the widgets and queued calls need, and
// then runs the private slots. The classes with Q_OBJECT are defined in this source file, so moc's
// output has to be included after them.
QTEST_MAIN(TestX11ScreenCapture)
#include "tst_x11screencapture.moc"
