/*
 * Drives a ScreenRecorder through complete recordings over fake streams, picker and media writers,
 * and checks both its final state and the order in which it publishes changes. RecorderFixture
 * turns the recorder's two signals into a list of words, so a test can compare a whole sequence or
 * clear the list and prove that nothing followed. Starting and stopping are coroutines that the
 * tests await, while picks and streams that end by themselves are answered later, so tests wait
 * for a signal or run the posted work before looking. A recording is published as completed only
 * if a frame arrived and the final file could be composed.
 */
#include "CaptureFakes.h"

#include "BuildConfig.h"
#include "capture/CaptureFiles.h"
#include "capture/ScreenRecorder.h"
#include "capture/ScreenshotCapturer.h"

#include <QFile>
#include <QTest>

using Stage = CaptureEngineState::Case;

namespace {

// Counts the requests instead of opening a window, so a test can tell one request from none or
// several.
class CountingPermissionsWindow : public PermissionsWindowPresenter
{
public:
    void showPermissionsWindow() override { ++shown; }
    int shown = 0;
};

// A stopping state may carry the engine stage it has reached, which is added as a number. Plain
// "stopping" therefore means that no stage has been reported yet, and tests can tell the two
// apart.
QString describe(const ScreenRecorderState &state)
{
    switch (state.value()) {
    case ScreenRecorderState::Case::notRecording:
        return QStringLiteral("notRecording");
    case ScreenRecorderState::Case::recording:
        return QStringLiteral("recording");
    case ScreenRecorderState::Case::stopping:
        return state.stage() ? QStringLiteral("stopping(%1)").arg(int(state.stage()->value())) : QStringLiteral("stopping");
    }
    return {};
}

// A recorder over the fakes that keeps the history of what it published.
struct RecorderFixture
{
    RecorderFixture()
    {
        // The text is built while the signal is delivered, so the list keeps short-lived states
        // that would be gone by the time a test reads recorder.state().
        QObject::connect(&recorder, &ScreenRecorder::stateChanged, [this] { published.append(describe(recorder.state())); });
        QObject::connect(&recorder, &ScreenRecorder::completedRecordingChanged, [this] {
            published.append(recorder.completedRecording() ? QStringLiteral("completed") : QStringLiteral("cleared"));
        });
    }

    void start(const ScreenRecordingTarget &target) { awaitTask(recorder.startCapture(target)); }
    void stop() { awaitTask(recorder.stop()); }
    bool waitForState(const ScreenRecorderState &state)
    {
        // The wait is for one exact state, so stage changes published on the way do not end it.
        return waitForSignalUntil(&recorder, &ScreenRecorder::stateChanged, [&] { return recorder.state() == state; });
    }
    bool waitForCompletedRecording()
    {
        return waitForSignalUntil(&recorder, &ScreenRecorder::completedRecordingChanged,
                                  [&] { return recorder.completedRecording().has_value(); });
    }
    // Dereferences the latest stream, so a start must have created one before this is called.
    FakeCaptureStream &stream() const { return *fakes.streams.lastStream(); }
    // Waits for the sample to get through before returning, because a recording that stops without
    // a first frame has no start date and is not published. A failed QVERIFY returns from this
    // helper only, not from the test that called it, though the test is still marked as failed.
    void pushFirstFrame()
    {
        stream().pushFrame(MediaTime(1, 1));
        QVERIFY(fakes.waitForFirstVideoSample());
    }

    CaptureFakes fakes;
    // Declared before the recorder, which is given its address and is destroyed first.
    CountingPermissionsWindow permissionsWindow;
    ScreenRecorder recorder{&permissionsWindow};
    QStringList published;
    const ShareableWindow window = testWindow(42, QStringLiteral("Notes"));
};

} // namespace

class ScreenRecorderTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutPermissionShowsThePermissionsWindow_data();
    void withoutPermissionShowsThePermissionsWindow();
    void recordsADirectTargetAndPublishesAfterStopping_data();
    void recordsADirectTargetAndPublishesAfterStopping();
    void pickerTargetsConfigureAndPresentThePicker_data();
    void pickerTargetsConfigureAndPresentThePicker();
    void cancellingThePickerChangesNothing();
    void startWhileRecordingOrStoppingChangesNothing();
    void pickerChoiceDuringARecordingIsRefused();
    void failingStartReturnsToNotRecording();
    void stopWhileIdleTouchesNothing();
    void streamEndingByItselfStillPublishes();
    void streamEndingByItselfWithoutARecordingReturnsToNotRecording_data();
    void streamEndingByItselfWithoutARecordingReturnsToNotRecording();
    void onlyThePickerUserReactsToAPick_data();
    void onlyThePickerUserReactsToAPick();
    void newRecordingReplacesAFileOfTheSameSecond();
    void pickerStartFailureIsReported();
    void recorderDestroyedWhileItsEngineStarts();
};

// The two rows reach the same result by different ways: access is denied outright, or access is
// granted but reading the shareable content fails.
void ScreenRecorderTest::withoutPermissionShowsThePermissionsWindow_data()
{
    QTest::addColumn<bool>("access");
    QTest::newRow("no screen capture access") << false;
    QTest::newRow("shareable content unreadable") << true;
}

void ScreenRecorderTest::withoutPermissionShowsThePermissionsWindow()
{
    QFETCH(bool, access);
    RecorderFixture f;
    f.fakes.content.setScreenCaptureAccess(access);
    f.fakes.content.setFailure(QStringLiteral("no display"));
    f.start(ScreenRecordingTarget::showPicker());

    QCOMPARE(f.permissionsWindow.shown, 1);
    // Not even "cleared" is published: the permission check comes before the start touches any
    // earlier result.
    QVERIFY(f.published.isEmpty());
    QVERIFY(f.fakes.picker.presentations().isEmpty());
    QVERIFY(f.fakes.reports().isEmpty());

    // Registered with the picker, it still ignores a pick it did not present.
    f.fakes.picker.chooseContent(ContentFilter::desktopIndependentWindow(f.window));
    // The answer to a pick may still be queued. Without this call the checks below could pass
    // merely because they ran too early.
    runPostedWork();
    QVERIFY(!f.recorder.inProgressRecordingURL());
    QCOMPARE(f.fakes.streams.createdCount(), 0);
}

void ScreenRecorderTest::recordsADirectTargetAndPublishesAfterStopping_data()
{
    QTest::addColumn<bool>("application");
    QTest::newRow("window") << false;
    QTest::newRow("application on a display") << true;
}

void ScreenRecorderTest::recordsADirectTargetAndPublishesAfterStopping()
{
    QFETCH(bool, application);
    RecorderFixture f;
    const ShareableDisplay display = testDisplay(3);
    const RunningApplication app{QStringLiteral("org.example.notes"), QStringLiteral("Notes"), 99};
    f.start(application ? ScreenRecordingTarget::application(display, app) : ScreenRecordingTarget::window(f.window));

    QCOMPARE(f.recorder.state(), ScreenRecorderState::recording());
    // An accepted start first drops the previous result and then announces the recording, so an
    // observer never sees the old file next to the new state.
    QCOMPARE(f.published, (QStringList{QStringLiteral("cleared"), QStringLiteral("recording")}));
    // The target decides the filter: a window is captured independently of its desktop, an
    // application as the only one included on its display.
    QCOMPARE(f.stream().filter(), application ? ContentFilter::displayIncludingApplications(display, {app}, {})
                                              : ContentFilter::desktopIndependentWindow(f.window));
    QVERIFY(f.recorder.captureEngine());
    QVERIFY(f.recorder.inProgressRecordingURL());
    QCOMPARE(f.recorder.inProgressRecordingURL()->toLocalFile(), f.recorder.captureEngine()->url().toLocalFile());
    QVERIFY(f.recorder.inProgressRecordingURL()->toLocalFile().startsWith(f.fakes.documents() + u'/'));
    QVERIFY(f.recorder.inProgressRecordingURL()->toLocalFile().endsWith(QStringLiteral(".mp4")));

    f.pushFirstFrame();
    // Read before stopping, since the recorder lets go of its engine when the recording ends and
    // captureEngine() is then null.
    const QDateTime startedAt = *f.recorder.captureEngine()->streamOutput().firstSampleDate();
    f.published.clear();
    f.stop();
    QVERIFY(f.waitForCompletedRecording());

    QCOMPARE(*f.recorder.completedRecording(),
             (CompletedRecordingInfo{*f.recorder.inProgressRecordingURL(), QStringLiteral("video/mp4"), startedAt}));
    // Only the two ends of the sequence are fixed. Stage reports may lie between them, but the
    // state must be back at notRecording before the result is announced, so that an observer
    // reacting to it can start again.
    QCOMPARE(f.published.first(), QStringLiteral("stopping"));
    QCOMPARE(f.published.mid(f.published.size() - 2), (QStringList{QStringLiteral("notRecording"), QStringLiteral("completed")}));
    QVERIFY(!f.recorder.captureEngine());
    QCOMPARE(f.recorder.state(), ScreenRecorderState::notRecording());
    QVERIFY(!f.fakes.picker.isActive());
}

void ScreenRecorderTest::pickerTargetsConfigureAndPresentThePicker_data()
{
    QTest::addColumn<bool>("disallowsWindow");
    QTest::newRow("show picker") << false;
    QTest::newRow("show picker without a window") << true;
}

void ScreenRecorderTest::pickerTargetsConfigureAndPresentThePicker()
{
    QFETCH(bool, disallowsWindow);
    RecorderFixture f;
    // Taken before the start to show that the recorder leaves the allowed modes alone even when it
    // excludes a window.
    const ContentSharingPickerModes modesBefore = f.fakes.picker.configuration()->allowedPickerModes;
    f.start(disallowsWindow ? ScreenRecordingTarget::showPickerAndDisallowWindow(f.window) : ScreenRecordingTarget::showPicker());

    QVERIFY(f.fakes.picker.isActive());
    // Disallowing a window changes two things: the picker opens on displays instead of windows,
    // and the ID 42 of the fixture's window goes into the exclusion list.
    QCOMPARE(f.fakes.picker.presentations(),
             QList<ShareableContentStyle>{disallowsWindow ? ShareableContentStyle::display : ShareableContentStyle::window});
    const ContentSharingPickerConfiguration configuration = *f.fakes.picker.configuration();
    QVERIFY(!configuration.allowsChangingSelectedContent);
    QCOMPARE(configuration.excludedBundleIDs, QStringList{QString::fromUtf8(BuildConfig::applicationId)});
    QCOMPARE(configuration.excludedWindowIDs, disallowsWindow ? QList<uint32_t>{42} : QList<uint32_t>{});
    QCOMPARE(configuration.allowedPickerModes, modesBefore);
    QCOMPARE(f.recorder.state(), ScreenRecorderState::notRecording());

    const ContentFilter chosen = ContentFilter::displayExcluding(testDisplay(1), {}, {f.window});
    f.fakes.picker.chooseContent(chosen);
    // The start returned once the picker was shown. The pick is what begins the recording, and it
    // completes on later turns of the event loop, so the state has to be waited for.
    QVERIFY(f.waitForState(ScreenRecorderState::recording()));
    QCOMPARE(f.stream().filter(), chosen);
    QVERIFY(!f.fakes.picker.isActive());
}

void ScreenRecorderTest::cancellingThePickerChangesNothing()
{
    RecorderFixture f;
    f.start(ScreenRecordingTarget::showPicker());
    // Removes the "cleared" that the start published, so that the check below covers the
    // cancellation alone.
    f.published.clear();
    f.fakes.picker.cancel();
    runPostedWork();
    QVERIFY(f.published.isEmpty());
    QVERIFY(!f.fakes.picker.isActive());
    // The pick is over: a later choice that the recorder did not ask for starts nothing.
    f.fakes.picker.chooseContent(ContentFilter::desktopIndependentWindow(f.window));
    runPostedWork();
    QVERIFY(!f.recorder.inProgressRecordingURL());
    QCOMPARE(f.recorder.state(), ScreenRecorderState::notRecording());
    QCOMPARE(f.fakes.streams.createdCount(), 0);
}

// Both rows leave the recorder idle after it has dealt with the picker, once through a cancelled
// pick and once through a start that was refused before presenting anything.
void ScreenRecorderTest::onlyThePickerUserReactsToAPick_data()
{
    QTest::addColumn<bool>("cancelledFirst");
    QTest::newRow("after a cancelled recording pick") << true;
    QTest::newRow("after a start without permission") << false;
}

void ScreenRecorderTest::onlyThePickerUserReactsToAPick()
{
    QFETCH(bool, cancelledFirst);
    RecorderFixture f;
    if (cancelledFirst) {
        f.start(ScreenRecordingTarget::showPicker());
        f.fakes.picker.cancel();
    } else {
        f.fakes.content.setScreenCaptureAccess(false);
        f.start(ScreenRecordingTarget::showPicker());
        // Restored so that the capturer and the later recording are not refused as well.
        f.fakes.content.setScreenCaptureAccess(true);
    }
    runPostedWork();

    // A pick for a screenshot takes a screenshot and records nothing.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    f.fakes.screenshots.setImage(image);
    ScreenshotCapturer capturer;
    awaitTask(capturer.startCapture(ScreenRecordingTarget::showPicker()));
    f.fakes.picker.chooseContent(ContentFilter::desktopIndependentWindow(f.window));
    QVERIFY(waitForSignalUntil(&capturer, &ScreenshotCapturer::completedRecordingChanged,
                               [&] { return capturer.completedRecording().has_value(); }));
    // Gives a late reaction of the recorder time to show itself before its absence is checked.
    runPostedWork();
    QVERIFY(!f.recorder.inProgressRecordingURL());
    QCOMPARE(f.recorder.state(), ScreenRecorderState::notRecording());
    QCOMPARE(f.fakes.streams.createdCount(), 0);

    // A picker that the recorder presented over the capturer's records, without a screenshot.
    const int screenshots = int(f.fakes.screenshots.requests().size());
    // Both objects now wait on the shared picker. The recorder presented last, so the pick belongs
    // to it and the capturer has to let it pass.
    awaitTask(capturer.startCapture(ScreenRecordingTarget::showPicker()));
    f.start(ScreenRecordingTarget::showPicker());
    f.fakes.picker.chooseContent(ContentFilter::desktopIndependentWindow(f.window));
    QVERIFY(f.waitForState(ScreenRecorderState::recording()));
    // Both heard the pick on one turn; the recording came back from the pool after that turn.
    QCOMPARE(int(f.fakes.screenshots.requests().size()), screenshots);
}

void ScreenRecorderTest::startWhileRecordingOrStoppingChangesNothing()
{
    RecorderFixture f;
    f.start(ScreenRecordingTarget::window(f.window));
    f.pushFirstFrame();
    f.stop();
    // A complete recording comes first so that there is an earlier result, which the next accepted
    // start must clear.
    QVERIFY(f.waitForCompletedRecording());
    const CompletedRecordingInfo finished = *f.recorder.completedRecording();

    f.start(ScreenRecordingTarget::window(f.window));
    f.published.clear();
    // Both a direct target and a picker target are refused. Two streams for two accepted starts,
    // and no presentation, show that neither got as far as the capture or the picker.
    f.start(ScreenRecordingTarget::window(testWindow(7)));
    f.start(ScreenRecordingTarget::showPicker());
    QVERIFY(f.published.isEmpty());
    QCOMPARE(f.fakes.streams.createdCount(), 2);
    QVERIFY(f.fakes.picker.presentations().isEmpty());

    // While the stop runs, the state is stopping and starts are still refused.
    f.fakes.media.writers.at(2)->setDefersFinishing(true);
    // Not awaited on purpose: the coroutine runs up to its first suspension, and the state must
    // already be stopping by then.
    QCoro::Task<void> stopping = f.recorder.stop();
    QCOMPARE(f.recorder.state().value(), ScreenRecorderState::Case::stopping);
    f.published.clear();
    f.start(ScreenRecordingTarget::window(f.window));
    QVERIFY(f.published.isEmpty());
    QCOMPARE(f.fakes.streams.createdCount(), 2);
    // Has to come before the await, which would otherwise wait for a finish that nobody triggers.
    f.fakes.media.writers.at(2)->completeFinishing();
    awaitTask(std::move(stopping));

    // That recording had no frame, so no completion follows; late stage reports must not leave
    // the recorder stopping.
    runPostedWork();
    QCOMPARE(f.recorder.state(), ScreenRecorderState::notRecording());
    QVERIFY(f.fakes.reported(QStringLiteral("stop() expected streamOutput to have firstSampleDate")));
    // The result of the first recording was cleared when the second began, and a recording without
    // a frame does not bring it back.
    QCOMPARE(f.recorder.completedRecording(), std::optional<CompletedRecordingInfo>());
    f.start(ScreenRecordingTarget::window(f.window));
    QCOMPARE(f.recorder.state(), ScreenRecorderState::recording());
}

void ScreenRecorderTest::pickerChoiceDuringARecordingIsRefused()
{
    RecorderFixture f;
    f.start(ScreenRecordingTarget::showPicker());
    f.fakes.picker.chooseContent(ContentFilter::desktopIndependentWindow(f.window));
    QVERIFY(f.waitForState(ScreenRecorderState::recording()));
    const std::shared_ptr<CaptureEngine> engine = f.recorder.captureEngine();

    // A different window, so a recorder that accepted this pick would need a second stream and
    // another engine.
    f.fakes.picker.chooseContent(ContentFilter::desktopIndependentWindow(testWindow(9)));
    runPostedWork();
    QCOMPARE(f.fakes.streams.createdCount(), 1);
    QCOMPARE(f.recorder.captureEngine(), engine);
}

void ScreenRecorderTest::failingStartReturnsToNotRecording()
{
    RecorderFixture f;
    f.fakes.streams.startFailure = QStringLiteral("the window went away");
    f.start(ScreenRecordingTarget::window(f.window));
    QCOMPARE(f.recorder.state(), ScreenRecorderState::notRecording());
    // "recording" is missing from the list: that state is published only once the engine has
    // started. The closing "notRecording" is still sent, so observers hear that the attempt is
    // over.
    QCOMPARE(f.published, (QStringList{QStringLiteral("cleared"), QStringLiteral("notRecording")}));
    QVERIFY(!f.recorder.completedRecording());
    QVERIFY(!f.recorder.captureEngine());
    QCOMPARE(f.fakes.reports(), QStringList{QStringLiteral("startCapture(filter:) captureEngine.start failed: the window went away")});
}

void ScreenRecorderTest::stopWhileIdleTouchesNothing()
{
    RecorderFixture f;
    f.start(ScreenRecordingTarget::showPicker());
    // The picker is open but nothing is recorded, so stop() must neither close the picker nor
    // publish a state. The single "cleared" comes from the start.
    f.stop();
    QVERIFY(f.fakes.picker.isActive());
    QCOMPARE(f.published, QStringList{QStringLiteral("cleared")});
}

void ScreenRecorderTest::streamEndingByItselfStillPublishes()
{
    RecorderFixture f;
    f.start(ScreenRecordingTarget::window(f.window));
    f.pushFirstFrame();
    // Held weakly so that the test does not keep the engine alive itself; expired() below then
    // shows that the last owner has let go.
    const std::weak_ptr<CaptureEngine> engine = f.recorder.captureEngine();
    f.stream().failWithError(QStringLiteral("window closed"));
    QVERIFY(f.waitForCompletedRecording());
    QCOMPARE(f.recorder.state(), ScreenRecorderState::notRecording());
    QCOMPARE(f.published.last(), QStringLiteral("completed"));
    // Here nobody called stop(), so the stopping state is driven by the stages the engine reports.
    QVERIFY(f.published.contains(QStringLiteral("stopping(%1)").arg(int(Stage::stoppingAudioCapture))));
    // The stopped engine goes, and with it its open files, not only at the next recording.
    QVERIFY(!f.recorder.captureEngine());
    QVERIFY(engine.expired());
}

// Two ways to end without a result: no frame ever arrived, or a frame was written but the file
// cannot be read back for composition.
void ScreenRecorderTest::streamEndingByItselfWithoutARecordingReturnsToNotRecording_data()
{
    QTest::addColumn<bool>("withFrame");
    QTest::newRow("no frame") << false;
    QTest::newRow("composition failure") << true;
}

void ScreenRecorderTest::streamEndingByItselfWithoutARecordingReturnsToNotRecording()
{
    QFETCH(bool, withFrame);
    RecorderFixture f;
    f.start(ScreenRecordingTarget::window(f.window));
    if (withFrame) {
        f.pushFirstFrame();
        // Set after the frame and before the stream fails, so the capture itself works and only
        // the step that reads it back goes wrong.
        f.fakes.media.failReaderCreation(QStringLiteral("unreadable"));
    }
    const std::weak_ptr<CaptureEngine> engine = f.recorder.captureEngine();
    f.stream().failWithError(QStringLiteral("window closed"));
    QVERIFY(f.waitForState(ScreenRecorderState::notRecording()));
    QVERIFY(!f.recorder.completedRecording());
    QVERIFY(!f.recorder.captureEngine());
    QVERIFY(engine.expired());

    // A failed ending must not block the recorder: the next start is accepted and creates the
    // second stream.
    f.start(ScreenRecordingTarget::window(f.window));
    QCOMPARE(f.recorder.state(), ScreenRecorderState::recording());
    QCOMPARE(f.fakes.streams.createdCount(), 2);
}

void ScreenRecorderTest::newRecordingReplacesAFileOfTheSameSecond()
{
    RecorderFixture f;
    // Both candidates, in case the second turns over before the start.
    const QDateTime now = QDateTime::currentDateTime();
    // File names are built from a time in whole seconds. If now is 12:00:05, files for 12:00:05
    // and 12:00:06 are laid out, and the recording meets one of them. Each QFile closes at the end
    // of its turn, so the old content is on disk before the start.
    for (const QDateTime &at : {now, now.addSecs(1)}) {
        QFile old(timestampedFileURL(QStringLiteral("mp4"), at).toLocalFile());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous recording");
    }
    f.start(ScreenRecordingTarget::window(f.window));
    // The old file was removed and the fake writer puts nothing in its place, so the path is empty
    // at this point.
    QVERIFY(!QFile::exists(f.recorder.inProgressRecordingURL()->toLocalFile()));
    QVERIFY(f.fakes.reports().isEmpty());
}

void ScreenRecorderTest::pickerStartFailureIsReported()
{
    RecorderFixture f;
    f.start(ScreenRecordingTarget::showPicker());
    f.fakes.picker.failToStart(QStringLiteral("no screens"));
    // The report is there as soon as failToStart() returns; no posted work has to run first.
    QCOMPARE(f.fakes.reports(), QStringList{QStringLiteral("contentSharingPickerStartDidFailWithError(_:) no screens")});
    QCOMPARE(f.recorder.state(), ScreenRecorderState::notRecording());
}

QTEST_GUILESS_MAIN(ScreenRecorderTest)
// The engine is made on the pool: a recorder destroyed meanwhile (the application quitting) must
// not be touched when that work comes back; the sanitizer build catches any use.
void ScreenRecorderTest::recorderDestroyedWhileItsEngineStarts()
{
    // Works without RecorderFixture, which holds its recorder by value; here the recorder has to
    // go before the fakes do.
    CaptureFakes fakes;
    CountingPermissionsWindow permissionsWindow;
    auto recorder = std::make_unique<ScreenRecorder>(&permissionsWindow);
    QCoro::Task<void> starting = recorder->startCapture(ScreenRecordingTarget::window(testWindow(42)));
    // Destroys the recorder while startCapture() is still suspended. Awaiting the task afterwards
    // lets the remaining part of the coroutine run without its object.
    recorder.reset();
    awaitTask(std::move(starting));
    // Nothing is left capturing for a recorder that is gone.
    QVERIFY(!fakes.streams.lastStream() || !fakes.streams.lastStream()->isCapturing());
}

#include "tst_screenrecorder.moc"
