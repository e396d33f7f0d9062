/*
 * Drives in-memory doubles for screen capture: a window list, content filters, a capture stream
 * with its factory, a content picker and a screenshot taker. A test puts state or a failure into a
 * fake, calls it as its user would, and compares what comes back through return values, callbacks
 * or queues. The recorders at the top only store what they are told, so a test can compare lists
 * afterwards. Coroutine results are taken with QCoro::waitFor, which runs an event loop until the
 * task ends. The tests build their own fakes, so no capture state passes from one to the next.
 */
#include "diagnostics/TextError.h"
#include "platform/screen/fake/FakeCaptureStream.h"
#include "platform/screen/fake/FakeContentSharingPicker.h"
#include "platform/screen/fake/FakeScreenshotManager.h"
#include "platform/screen/fake/FakeShareableContent.h"

#include <QCoro/QCoroTask>
#include <QTest>

namespace {

// Builds a window with a fixed frame of 300 × 200 at (10, 20). The origin is not zero on purpose
// of the filter test, which expects a content rect that keeps the size and starts at (0, 0).
ShareableWindow window(uint32_t id, QString title, bool onScreen, const RunningApplication &owner)
{
    ShareableWindow result;
    result.windowID = id;
    result.title = std::move(title);
    result.isOnScreen = onScreen;
    result.owningApplication = owner;
    result.frame = QRectF(10, 20, 300, 200);
    return result;
}

const ShareableDisplay display{1, QRectF(0, 0, 1512, 982.4), 2.0};

// A queue that runs work only when the test says so, to show that samples go through it.
struct ManualQueue
{
    QList<std::function<void()>> pending;
    CallbackQueue queue()
    {
        // The returned function captures this, so the ManualQueue must stay alive and in place for
        // as long as a stream may still deliver through it.
        return [this](std::function<void()> work) { pending.append(std::move(work)); };
    }
    void runAll()
    {
        // Each piece of work leaves the list before it runs, so work that queues more work does
        // not disturb the loop, and the new work runs in the same call.
        while (!pending.isEmpty())
            pending.takeFirst()();
    }
};

// Stop errors and losses of system audio go into separate lists, so a test can tell which of the
// two callbacks was made.
struct RecordingDelegate : CaptureStreamDelegate
{
    void streamDidStopWithError(CaptureStream &, const QString &error) override { errors.append(error); }
    void streamDidLoseSystemAudio(CaptureStream &, const QString &error) override { audioErrors.append(error); }
    QStringList errors;
    QStringList audioErrors;
};

// Unregisters itself on its first event, as a capture object does when it is done.
struct RecordingObserver : ContentSharingPickerObserver
{
    void contentSharingPickerDidUpdate(ContentSharingPicker &picker, const ContentFilter &filter) override
    {
        // The filter is recorded before the observer removes itself, so its last event still
        // counts. The removal happens while the picker is delivering, which means that the picker
        // must bear a change to its observers in the middle of an event.
        chosen.append(filter);
        if (unregisterOnEvent)
            picker.removeObserver(this);
    }
    void contentSharingPickerDidCancel(ContentSharingPicker &) override { ++cancelled; }
    void contentSharingPickerStartDidFail(const QString &error) override { failures.append(error); }
    bool unregisterOnEvent = false;
    QList<ContentFilter> chosen;
    int cancelled = 0;
    QStringList failures;
};

// Turns the outcome of a task into a value: the description of a thrown TextError, or nullopt when
// the task ends normally. Other exceptions pass through. The task is taken by value so that the
// coroutine owns it across suspensions.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const TextError &error) {
        co_return error.description();
    }
    co_return std::nullopt;
}

} // namespace

class TestFakeScreenCapture : public QObject
{
    Q_OBJECT

private slots:
    void windowsAreListedInOrderAndReplacedInPlace()
    {
        const RunningApplication zoom{"us.zoom.xos", "Zoom", 41};
        FakeShareableContent content;
        content.setWindow(window(1, "Zoom", true, zoom));
        content.setWindow(window(2, "Notes", true, zoom));
        // Window 1 is set a second time with a new title and off screen. The list must stay two
        // long with window 1 still first, and the application that owns both windows must be
        // listed once.
        content.setWindow(window(1, "Zoom Meeting", false, zoom));

        const auto snapshot = content.current();
        QCOMPARE(snapshot.windows.size(), 2);
        QCOMPARE(snapshot.windows[0].title, QString("Zoom Meeting"));
        QCOMPARE(snapshot.windows[1].windowID, 2u);
        QCOMPARE(snapshot.applications, QList<RunningApplication>{zoom});

        // Window 1 is now off screen, so only window 2 passes; once that is removed, the filtered
        // list is empty although window 1 is still known.
        QCOMPARE(content.current({.onScreenWindowsOnly = true}).windows.size(), 1);
        content.removeWindow(2);
        QCOMPARE(content.current({.onScreenWindowsOnly = true}).windows.size(), 0);
    }

    void windowsCompareByXWindowOnly()
    {
        const RunningApplication app{"a", "A", 1};
        // Title and on-screen state differ here and the ID is the same, so the windows are equal;
        // in the next check only the ID differs, and they are not.
        QCOMPARE(window(7, "before", true, app), window(7, "after", false, app));
        QVERIFY(window(7, "same", true, app) != window(8, "same", true, app));
    }

    void contentFailureThrowsUntilCleared()
    {
        FakeShareableContent content;
        content.setFailure("The display went away");
        QVERIFY_THROWS_EXCEPTION(TextError, content.current());
        content.setFailure(std::nullopt);
        content.current();
        // The query that threw counts as well as the one that succeeded.
        QCOMPARE(content.queryCount(), 2);
    }

    void filtersGiveTheirContentRectAndScale()
    {
        const ShareableWindow notes = window(3, "Notes", true, {"n", "N", 5});
        const ContentFilter single = ContentFilter::desktopIndependentWindow(notes);
        // The window's frame starts at (10, 20), but its own content starts at the origin: only
        // 300 × 200 is kept.
        QCOMPARE(single.contentRect(), QRectF(0, 0, 300, 200));
        QCOMPARE(single.pointPixelScale(), 1.0);
        const ContentFilter whole = ContentFilter::displayExcluding(display, {}, {});
        QCOMPARE(whole.contentRect(), QRectF(0, 0, 1512, 982.4));
        QCOMPARE(whole.pointPixelScale(), 2.0);
    }

    void filtersShowTheirWindows()
    {
        const RunningApplication slack{"com.tinyspeck.slackmacgap", "Slack", 10};
        const RunningApplication own{"app.corvane.Corvane", "Corvane", 20};
        const ShareableWindow huddle = window(1, "Huddle", true, slack);
        const ShareableWindow other = window(2, "Slack", true, slack);
        const ShareableWindow toolbar = window(3, "Toolbar", true, own);
        // Another window of the same process, even under another class name.
        ShareableWindow ownDialog = window(4, "Dialog", true, {"other-class", "Other", 20});

        // The last list holds exceptions to the listed applications: the huddle shows because its
        // application is included, the other window of that application is excepted, and the
        // toolbar belongs to an application that is not listed.
        const ContentFilter app = ContentFilter::displayIncludingApplications(display, {slack}, {other});
        QVERIFY(app.shows(huddle));
        QVERIFY(!app.shows(other));
        QVERIFY(!app.shows(toolbar));

        // Here both lists take away. The dialog has another bundle ID and name than the excluded
        // application and shares only process ID 20 with it, so its exclusion shows that
        // applications are matched by process.
        const ContentFilter excluding = ContentFilter::displayExcluding(display, {own}, {huddle});
        QVERIFY(!excluding.shows(huddle));
        QVERIFY(excluding.shows(other));
        QVERIFY(!excluding.shows(toolbar));
        QVERIFY(!excluding.shows(ownDialog));

        QVERIFY(ContentFilter::desktopIndependentWindow(huddle).shows(huddle));
        QVERIFY(!ContentFilter::desktopIndependentWindow(huddle).shows(other));
    }

    void streamDeliversPushedSamplesThroughTheOutputQueues()
    {
        FakeCaptureStreamFactory factory;
        factory.clockOrigin = 5'000;
        RecordingDelegate delegate;
        StreamConfiguration configuration;
        configuration.width = 8;
        auto stream = factory.createStream(ContentFilter::displayExcluding(display, {}, {}), configuration, &delegate);
        // The stream belongs to the returned pointer; the factory only gives access to the fake's
        // own controls, such as pushing frames.
        auto *fake = factory.lastStream();
        QCOMPARE(fake->configuration().width, 8);

        ManualQueue queue;
        QList<std::pair<SampleBuffer, StreamOutputType>> received;
        const auto record = [&received](const SampleBuffer &sample, StreamOutputType type) { received.append({sample, type}); };
        fake->addStreamOutput(StreamOutputType::screen, record, queue.queue());
        fake->addStreamOutput(StreamOutputType::audio, record, queue.queue());
        // There is no clock before the capture starts; afterwards it starts at the origin set on
        // the factory, 5,000.
        QVERIFY(!fake->synchronizationClock());
        QCoro::waitFor(fake->startCapture());
        QCOMPARE(fake->synchronizationClock(), MediaClock::startingAt(5'000));
        // A further screen output is refused with a TextError at this point, with one already
        // registered and the capture running.
        QVERIFY_THROWS_EXCEPTION(TextError, fake->addStreamOutput(StreamOutputType::screen, record, queue.queue()));

        // The time 5/2 is 2.5 s. Pushing only puts the delivery into the screen output's queue, so
        // nothing is received until the queue is run.
        fake->pushFrame(MediaTime(5, 2), SampleBuffer::FrameStatus::idle, QSize(2, 3), Qt::red);
        QVERIFY(received.isEmpty());
        queue.runAll();
        QCOMPARE(received.size(), 1);
        // This refers to an element of the list, so nothing may be appended to the list while the
        // reference is in use.
        const SampleBuffer &frame = received.first().first;
        QCOMPARE(received.first().second, StreamOutputType::screen);
        QCOMPARE(frame.presentationTimeStamp(), MediaTime(5, 2));
        QCOMPARE(frame.sampleAttachments()->first().value(SampleBuffer::frameStatusKey).toInt(), int(SampleBuffer::FrameStatus::idle));
        QCOMPARE(frame.imageBuffer()->width(), 2);
        QCOMPARE(frame.imageBuffer()->data()[2], uint8_t(0xff)); // B, G, R: red

        // Becomes true only if the completion is called without an error. It is checked straight
        // after the call, so the fake must complete the stop before it returns.
        bool completed = false;
        fake->stopCapture([&completed](const std::optional<QString> &error) { completed = !error; });
        QVERIFY(completed);
        QCOMPARE(fake->stopCount(), 1);
        QVERIFY(delegate.errors.isEmpty());

        stream.reset();
        // The factory forgets a stream that is destroyed rather than keep a dangling pointer. The
        // local pointer to the fake must not be used from here on.
        QCOMPARE(factory.lastStream(), nullptr);
    }

    void streamFailuresAreScriptable()
    {
        FakeCaptureStreamFactory factory;
        RecordingDelegate delegate;
        factory.createFailure = "no such window";
        QVERIFY_THROWS_EXCEPTION(TextError, factory.createStream(ContentFilter::displayExcluding(display, {}, {}), {}, &delegate));
        // Cleared so that the next creation succeeds; otherwise the start failure below could not
        // be reached.
        factory.createFailure.reset();

        factory.startFailure = "cannot start";
        factory.providesClock = false;
        auto stream = factory.createStream(ContentFilter::displayExcluding(display, {}, {}), {}, &delegate);
        QCOMPARE(QCoro::waitFor(failureOf(stream->startCapture())), QString("cannot start"));
        // The same stream starts after a failed attempt, so the failure is looked up at each start
        // and not fixed when the stream is made.
        factory.startFailure.reset();
        QCoro::waitFor(stream->startCapture());
        QVERIFY(!stream->synchronizationClock());

        // An outside failure reaches the delegate and also ends the capture, without a call to
        // stop it.
        factory.lastStream()->failWithError("The captured window was closed");
        QCOMPARE(delegate.errors, QStringList{"The captured window was closed"});
        QVERIFY(!factory.lastStream()->isCapturing());

        // Set after the stream was made, and still used: the stop's completion then carries this
        // text instead of nullopt.
        factory.stopError = "not capturing";
        std::optional<QString> stopError;
        stream->stopCapture([&stopError](const std::optional<QString> &error) { stopError = error; });
        QCOMPARE(stopError, QString("not capturing"));
    }

    void pickerEventsReachEveryObserverRegisteredAtTheTime()
    {
        FakeContentSharingPicker picker;
        RecordingObserver recorder, capturer;
        capturer.unregisterOnEvent = true;
        picker.addObserver(&recorder);
        // Registered twice, yet the recorder must get one call per event, as the single-entry
        // comparisons below show.
        picker.addObserver(&recorder);
        picker.addObserver(&capturer);

        // While the picker is inactive, presenting is reported to the observers as a failed start
        // and is not kept among the presentations.
        picker.present(ShareableContentStyle::window);
        QCOMPARE(recorder.failures, QStringList{"The content-sharing picker is not active"});
        QVERIFY(picker.presentations().isEmpty());

        picker.setActive(true);
        picker.present(ShareableContentStyle::display);
        QVERIFY(picker.isShown());
        QCOMPARE(picker.presentations(), QList<ShareableContentStyle>{ShareableContentStyle::display});
        const ContentFilter chosen = ContentFilter::displayExcluding(display, {}, {});
        // The capturer removes itself on this event but still receives it, and its removal must
        // not keep the recorder from being told. The cancellation after it reaches the recorder
        // alone.
        picker.chooseContent(chosen);
        QCOMPARE(recorder.chosen, QList<ContentFilter>{chosen});
        QCOMPARE(capturer.chosen, QList<ContentFilter>{chosen});

        picker.cancel();
        QCOMPARE(recorder.cancelled, 1);
        QCOMPARE(capturer.cancelled, 0);
        picker.failToStart("no display");
        QCOMPARE(recorder.failures.last(), QString("no display"));

        // Makes the picker visible again, so that the next step shows that deactivating hides it.
        picker.present(ShareableContentStyle::window);
        picker.setActive(false);
        QVERIFY(!picker.isShown());
    }

    void pickerConfigurationStaysAsTheLastWriterLeftIt()
    {
        FakeContentSharingPicker picker;
        QVERIFY(picker.configuration());
        // A copy: changes to it reach the picker only when it is set as a whole.
        ContentSharingPickerConfiguration configuration = *picker.configuration();
        configuration.allowsChangingSelectedContent = false;
        configuration.excludedBundleIDs = {"app.corvane.Corvane"};
        configuration.excludedWindowIDs = {42};
        configuration.allowedPickerModes = ContentSharingPickerMode::singleDisplay;
        picker.setConfiguration(configuration);
        QCOMPARE(picker.configuration(), configuration);
        picker.removeConfiguration();
        QVERIFY(!picker.configuration());
    }

    void screenshotsAreScriptable()
    {
        FakeScreenshotManager screenshots;
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        screenshots.setImage(image);
        StreamConfiguration configuration;
        configuration.backgroundColor = Qt::transparent;
        const ContentFilter filter = ContentFilter::displayExcluding(display, {}, {});
        // The scripted image comes back unchanged whatever the configuration asks; the request is
        // recorded with its filter and configuration, so code under test can be checked by what it
        // asked for.
        QCOMPARE(QCoro::waitFor(screenshots.captureImage(filter, configuration)), image);
        QCOMPARE(screenshots.requests().size(), 1);
        QCOMPARE(screenshots.requests().first().filter, filter);
        QCOMPARE(screenshots.requests().first().configuration.backgroundColor, QColor(Qt::transparent));
    }
};

QTEST_GUILESS_MAIN(TestFakeScreenCapture)
#include "tst_fakescreencapture.moc"
