/*
 * Takes screenshots through a ScreenshotCapturer over a fake screenshot manager and picker, and
 * checks the PNG on disk, the reports and the order of the published changes. CapturerFixture
 * supplies the image and records the capturer's signals as words. A direct target captures within
 * the awaited start, while a picker target only opens the picker and captures after a choice, so
 * those tests wait for a signal or run posted work. A screenshot that cannot be taken publishes
 * nothing, but one that cannot be saved is still published.
 */
#include "CaptureFakes.h"

#include "capture/CaptureFiles.h"
#include "capture/ScreenshotCapturer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

struct CapturerFixture
{
    CapturerFixture()
    {
        // Small and filled with one colour, so the file that is read back can be compared by its
        // size and a single pixel.
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 40));
        fakes.screenshots.setImage(image);
        QObject::connect(&capturer, &ScreenshotCapturer::isRecordingChanged,
                         [this] { published.append(capturer.isRecording() ? QStringLiteral("busy") : QStringLiteral("idle")); });
        QObject::connect(&capturer, &ScreenshotCapturer::completedRecordingChanged, [this] {
            published.append(capturer.completedRecording() ? QStringLiteral("completed") : QStringLiteral("cleared"));
        });
    }

    void start(const ScreenRecordingTarget &target) { awaitTask(capturer.startCapture(target)); }

    CaptureFakes fakes;
    ScreenshotCapturer capturer;
    QStringList published;
    const ShareableWindow window = testWindow(5, QStringLiteral("Editor"));
};

} // namespace

class ScreenshotCapturerTest : public QObject
{
    Q_OBJECT

private slots:
    void writesAndPublishesAPng();
    void startWhileBusyDoesNothing();
    void failedCapturePublishesNothing();
    void unwritableFileIsStillPublished();
    void pickerTargetsConfigureThePicker();
    void cancelledPickerUnregisters();
};

void ScreenshotCapturerTest::writesAndPublishesAPng()
{
    CapturerFixture f;
    const QDateTime before = QDateTime::currentDateTime();
    f.start(ScreenRecordingTarget::window(f.window));

    // "completed" comes before "idle": an observer that hears of the result still sees the
    // capturer as busy.
    QCOMPARE(f.published, (QStringList{QStringLiteral("cleared"), QStringLiteral("busy"), QStringLiteral("completed"),
                                       QStringLiteral("idle")}));
    QCOMPARE(f.fakes.screenshots.requests().size(), 1);
    const FakeScreenshotManager::Request &request = f.fakes.screenshots.requests().first();
    QCOMPARE(request.filter, ContentFilter::desktopIndependentWindow(f.window));
    // An alpha of 0 leaves the area around the window transparent, which the PNG can keep.
    QCOMPARE(request.configuration.backgroundColor.alpha(), 0);
    QCOMPARE(request.configuration.pixelFormat, StreamConfiguration::pixelFormatBGRA);

    const CompletedRecordingInfo info = *f.capturer.completedRecording();
    QCOMPARE(info.recordingURL, *f.capturer.inProgressRecordingURL());
    QCOMPARE(info.contentType, QStringLiteral("image/png"));
    // One millisecond of slack for the two separate readings of the clock.
    QVERIFY(info.startedAt >= before.addMSecs(-1));
    QVERIFY(info.recordingURL.toLocalFile().startsWith(f.fakes.documents() + u'/'));
    QVERIFY(info.recordingURL.toLocalFile().endsWith(QStringLiteral(".png")));
    // Naming the format makes the load fail if the content is not PNG, whatever the file is
    // called.
    const QImage written(info.recordingURL.toLocalFile(), "PNG");
    QCOMPARE(written.size(), QSize(8, 6));
    QCOMPARE(written.pixelColor(3, 3), QColor(200, 30, 40));
    QVERIFY(!f.capturer.isRecording());
    QVERIFY(!f.fakes.picker.isActive());
}

void ScreenshotCapturerTest::startWhileBusyDoesNothing()
{
    CapturerFixture f;
    // Starts again from inside the signal that announces the busy state, the moment at which the
    // first capture is certain to be under way. The check on isRecording() skips the second
    // signal, sent when the capturer turns idle; without it a new capture would begin there.
    QObject::connect(&f.capturer, &ScreenshotCapturer::isRecordingChanged, [&] {
        if (f.capturer.isRecording())
            f.start(ScreenRecordingTarget::window(testWindow(6)));
    });
    f.start(ScreenRecordingTarget::window(f.window));
    QCOMPARE(f.fakes.screenshots.requests().size(), 1);
    QCOMPARE(f.published.count(QStringLiteral("completed")), 1);
    // The nested start was refused before it could clear anything, so only the outer start shows
    // up in the list.
    QCOMPARE(f.published.count(QStringLiteral("cleared")), 1);
}

void ScreenshotCapturerTest::failedCapturePublishesNothing()
{
    CapturerFixture f;
    f.fakes.screenshots.setFailure(QStringLiteral("not permitted"));
    f.start(ScreenRecordingTarget::application(testDisplay(1), RunningApplication{QStringLiteral("a.b"), QStringLiteral("B"), 3}));
    // The capture itself failed, so there is no image to save and the text carries no further
    // detail. Compare the test with the unwritable file, where a reason follows the colon.
    QCOMPARE(f.fakes.reports(), QStringList{QStringLiteral("startCapture(filter:) failed to save screenshot")});
    QVERIFY(!f.capturer.completedRecording());
    QVERIFY(!f.published.contains(QStringLiteral("completed")));
    QVERIFY(!f.capturer.isRecording());
    QVERIFY(!f.fakes.picker.isActive());

    // Unregistered: a picker choice no longer reaches it.
    f.fakes.screenshots.setFailure(std::nullopt);
    f.fakes.picker.chooseContent(ContentFilter::desktopIndependentWindow(f.window));
    runPostedWork();
    QCOMPARE(f.fakes.screenshots.requests().size(), 1);
}

void ScreenshotCapturerTest::unwritableFileIsStillPublished()
{
    CapturerFixture f;
    // A folder where the file should go: it can be neither removed as a file nor written.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QDateTime &at : {now, now.addSecs(1)}) {
        // The extra "/inside" turns the .png path itself into a folder that is not empty. Two
        // seconds are covered because the clock may move on before the start picks its file name.
        QVERIFY(QDir().mkpath(timestampedFileURL(QStringLiteral("png"), at).toLocalFile() + QStringLiteral("/inside")));
    }
    f.start(ScreenRecordingTarget::window(f.window));

    const QStringList reports = f.fakes.reports();
    // The order shows the steps: failing to remove the old entry does not stop the attempt to
    // write, and failing to write does not stop the publishing.
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports[0].startsWith(QStringLiteral("startCapture(filter:) failed to delete old file: ")));
    QVERIFY(reports[1].startsWith(QStringLiteral("startCapture(filter:) failed to save screenshot: ")));
    QVERIFY(f.capturer.completedRecording());
    QCOMPARE(f.capturer.completedRecording()->contentType, QStringLiteral("image/png"));
}

void ScreenshotCapturerTest::pickerTargetsConfigureThePicker()
{
    CapturerFixture f;
    f.start(ScreenRecordingTarget::showPicker());
    QVERIFY(f.fakes.picker.isActive());
    QVERIFY(!f.capturer.isRecording());
    const ContentSharingPickerModes defaultModes = f.fakes.picker.configuration()->allowedPickerModes;
    // Makes sure that the modes differ at first, so the comparison after the second start proves a
    // real change.
    QVERIFY(defaultModes != ContentSharingPickerModes(ContentSharingPickerMode::singleDisplay));

    // While the picker is shown the capturer is not busy: another start is accepted.
    f.start(ScreenRecordingTarget::showPickerAndDisallowWindow(f.window));
    QCOMPARE(f.fakes.picker.presentations(), (QList<ShareableContentStyle>{ShareableContentStyle::window, ShareableContentStyle::display}));
    const ContentSharingPickerConfiguration configuration = *f.fakes.picker.configuration();
    // Unlike the recorder, the capturer narrows the allowed modes to a single display when a
    // window is excluded. The excluded ID 5 is that of the fixture's window.
    QCOMPARE(configuration.allowedPickerModes, ContentSharingPickerModes(ContentSharingPickerMode::singleDisplay));
    QCOMPARE(configuration.excludedWindowIDs, QList<uint32_t>{5});
    QVERIFY(!configuration.allowsChangingSelectedContent);

    f.fakes.picker.chooseContent(ContentFilter::displayExcluding(testDisplay(1), {}, {f.window}));
    QVERIFY(waitForSignalUntil(&f.capturer, &ScreenshotCapturer::completedRecordingChanged,
                               [&] { return f.capturer.completedRecording().has_value(); }));
    // The picker was presented twice, yet one choice leads to one screenshot.
    QCOMPARE(f.fakes.screenshots.requests().size(), 1);
}

void ScreenshotCapturerTest::cancelledPickerUnregisters()
{
    CapturerFixture f;
    f.start(ScreenRecordingTarget::showPicker());
    f.fakes.picker.cancel();
    // The cancellation may be handled on a later turn, so the state is read only after the queue
    // has run.
    runPostedWork();
    QVERIFY(!f.fakes.picker.isActive());
    // Ends on "idle" even though no capture took place, so observers are told that the attempt is
    // over.
    QCOMPARE(f.published.last(), QStringLiteral("idle"));
    f.fakes.picker.chooseContent(ContentFilter::desktopIndependentWindow(f.window));
    runPostedWork();
    // After the cancellation the capturer no longer listens, so a later choice does not even reach
    // the screenshot manager.
    QVERIFY(f.fakes.screenshots.requests().isEmpty());
}

QTEST_GUILESS_MAIN(ScreenshotCapturerTest)
#include "tst_screenshotcapturer.moc"
