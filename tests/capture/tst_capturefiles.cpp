/*
 * Checks the capture value types and file helpers: equality of recording targets and finished
 * recordings, timestamped file names, creation of the documents folder, and conversion of an image
 * to PNG. The tests that touch the disk each build their own CaptureFakes first and take their
 * paths from it, so no files pass from one test to the next. Failure paths are driven by real
 * conditions on disk, and the resulting error text is compared.
 */
#include "CaptureFakes.h"

#include "capture/CaptureFiles.h"
#include "capture/CompletedRecordingInfo.h"
#include "capture/CompressionError.h"
#include "capture/ScreenRecordingTarget.h"
#include "diagnostics/DescribedError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

// Qt Test finds the tests through the meta-object and runs each private slot as one, so a new test
// must be declared under that section to run.
class CaptureFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void targetsCompareByCaseAndPayload();
    void completedRecordingsCompareAllFields();
    void fileNamesFollowTheLocalTime();
    void fileNamesRepeatWithinOneSecondAndCreateDocuments();
    void documentsThatCannotBeCreatedSayWhy();
    void compressImageWritesAPng();
    void compressImageRejectsWhatIsNoImage();
};

void CaptureFilesTest::targetsCompareByCaseAndPayload()
{
    const ShareableWindow first = testWindow(7, QStringLiteral("A"));
    const ShareableWindow sameWindowRetitled = testWindow(7, QStringLiteral("B"), QRectF(5, 5, 10, 10));
    const ShareableWindow other = testWindow(8, QStringLiteral("A"));
    const ShareableDisplay display = testDisplay(1);
    const RunningApplication firefox{QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), 10};
    const RunningApplication zoom{QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom"), 11};

    // Title and frame differ here but the number 7 is shared, so a retitled or moved window still
    // counts as the same target.
    QCOMPARE(ScreenRecordingTarget::window(first), ScreenRecordingTarget::window(sameWindowRetitled));
    QVERIFY(ScreenRecordingTarget::window(first) != ScreenRecordingTarget::window(other));
    QCOMPARE(ScreenRecordingTarget::application(display, firefox), ScreenRecordingTarget::application(display, firefox));
    QVERIFY(ScreenRecordingTarget::application(display, firefox) != ScreenRecordingTarget::application(display, zoom));
    // The display is part of the payload: the same application on display 2 is another target.
    QVERIFY(ScreenRecordingTarget::application(display, firefox) !=
            ScreenRecordingTarget::application(testDisplay(2), firefox));
    QCOMPARE(ScreenRecordingTarget::showPicker(), ScreenRecordingTarget::showPicker());
    QVERIFY(ScreenRecordingTarget::showPicker() != ScreenRecordingTarget::showPickerAndDisallowWindow(first));
    // Both sides carry the same window, so only the case can tell them apart.
    QVERIFY(ScreenRecordingTarget::window(first) != ScreenRecordingTarget::showPickerAndDisallowWindow(first));
}

void CaptureFilesTest::completedRecordingsCompareAllFields()
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    const CompletedRecordingInfo info{QUrl::fromLocalFile(QStringLiteral("/tmp/a.mp4")), QStringLiteral("video/mp4"), at};
    QCOMPARE(info, (CompletedRecordingInfo{QUrl::fromLocalFile(QStringLiteral("/tmp/a.mp4")), QStringLiteral("video/mp4"), at}));
    // From here each comparison changes a single field, so an equality that skipped that field
    // would fail. One millisecond is enough to differ.
    QVERIFY(info != (CompletedRecordingInfo{info.recordingURL, info.contentType, at.addMSecs(1)}));
    QVERIFY(info != (CompletedRecordingInfo{info.recordingURL, QStringLiteral("image/png"), at}));
    QVERIFY(info != (CompletedRecordingInfo{QUrl::fromLocalFile(QStringLiteral("/tmp/b.mp4")), info.contentType, at}));
    // The same instant in another time zone is the same date.
    QCOMPARE(info, (CompletedRecordingInfo{info.recordingURL, info.contentType, at.toUTC()}));
}

void CaptureFilesTest::fileNamesFollowTheLocalTime()
{
    CaptureFakes fakes;
    // Without a time zone argument QDateTime means local time. Single digits are padded, so
    // 9:05:07 becomes 090507.
    const QDateTime at(QDate(2026, 1, 1), QTime(9, 5, 7));
    const QUrl url = timestampedFileURL(QStringLiteral("png"), at);
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), QDir(fakes.documents()).filePath(QStringLiteral("20260101_090507.png")));
    QCOMPARE(timestampedFileURL(QStringLiteral("mp4"), QDateTime(QDate(2025, 3, 5), QTime(14, 3, 9))).fileName(),
             QStringLiteral("20250305_140309.mp4"));
}

void CaptureFilesTest::fileNamesRepeatWithinOneSecondAndCreateDocuments()
{
    CaptureFakes fakes;
    // The folder must be absent at the start, or its existence at the end would prove nothing.
    QVERIFY(!QDir(fakes.documents()).exists());
    QUrl first, second;
    // Retry across a second boundary.
    for (int attempt = 0; attempt < 3 && (first.isEmpty() || first != second); ++attempt) {
        first = timestampedFileURL(QStringLiteral("mp4"));
        second = timestampedFileURL(QStringLiteral("mp4"));
    }
    // Equal names show that nothing unique is added within one second, so callers can get the same
    // URL twice.
    QCOMPARE(first, second);
    QVERIFY(QDir(fakes.documents()).exists());
    // Only the folder is created; the recording file itself is not.
    QVERIFY(!QFile::exists(first.toLocalFile()));
}

void CaptureFilesTest::documentsThatCannotBeCreatedSayWhy()
{
    CaptureFakes fakes;
    createDocumentsDirectory();
    QVERIFY(QFileInfo(fakes.documents()).isDir());
    createDocumentsDirectory(); // already there

    // The folder has to go first, because a plain file is then put at the same path to make
    // creating the directory fail.
    QVERIFY(QDir(fakes.documents()).removeRecursively());
    QFile blocking(fakes.documents());
    QVERIFY(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    // Stays empty if nothing is thrown, which makes the prefix check below fail.
    QString failure;
    try {
        createDocumentsDirectory();
    } catch (const std::exception &error) {
        failure = describeError(error);
    }
    QVERIFY2(failure.startsWith(QStringLiteral("Could not create the folder ") + fakes.documents() + QStringLiteral(": ")),
             qPrintable(failure));
    // The literal is the message with the path left out, so a longer text means that a reason
    // follows the colon.
    QVERIFY(failure.size() > QStringLiteral("Could not create the folder : ").size() + fakes.documents().size());
}

void CaptureFilesTest::compressImageWritesAPng()
{
    CaptureFakes fakes;
    const QString source = fakes.home.filePath(QStringLiteral("shot.jpg"));
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QVERIFY(image.save(source, "JPG"));
    const QString destination = fakes.home.filePath(QStringLiteral("small.png"));
    // The destination already exists, so compressImage has to replace it; leftover bytes would
    // fail the signature check.
    QFile stale(destination);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    compressImage(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination));

    QFile written(destination);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The eight bytes that open every PNG file, which prove the JPEG was re-encoded and not just
    // copied under a new name.
    QCOMPARE(written.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
    const QImage decoded(destination);
    // An image that fails to load has size 0x0, so this also proves the file decodes. Unequal
    // sides would reveal swapped dimensions.
    QCOMPARE(decoded.size(), QSize(64, 32));
}

void CaptureFilesTest::compressImageRejectsWhatIsNoImage()
{
    CaptureFakes fakes;
    const QString source = fakes.home.filePath(QStringLiteral("notes.txt"));
    QFile text(source);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    const QString destination = fakes.home.filePath(QStringLiteral("out.png"));

    try {
        compressImage(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination));
        // QFAIL records the failure and leaves the test, so the checks below run only after a
        // CompressionError was caught.
        QFAIL("no error thrown");
    } catch (const CompressionError &error) {
        QCOMPARE(error.localizedDescription(), QStringLiteral("Failed to read image"));
        QCOMPARE(CompressionError::domain, QStringLiteral("CompressionError"));
        QCOMPARE(CompressionError::code, 0);
    }
    // A failed read must not leave an output file behind.
    QVERIFY(!QFile::exists(destination));
}

// Runs on QCoreApplication, so no display is needed; QImage works without a GUI application. The
// moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CaptureFilesTest)
#include "tst_capturefiles.moc"
