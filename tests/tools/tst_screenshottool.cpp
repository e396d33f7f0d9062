/*
 * Checks argument parsing and the overlay's geometry in process, then runs the built tool as a
 * child process and steers it with real X input. The desktop tests go through startTool(), which
 * returns once the tool has announced its selection; the input follows, then the wait for the
 * tool's exit, then the check of exit code, file or focus. They skip when DISPLAY is empty or
 * xdotool is not installed, while the first two tests never call xdotool.
 */
#include "tools/corvane-screenshot/ScreenshotToolOptions.h"
#include "tools/corvane-screenshot/SelectionOverlay.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Mode = ScreenshotToolOptions::Mode;
// QTest keeps the cells of a data table as QVariant, so Mode has to be a known metatype.
Q_DECLARE_METATYPE(Mode)

// The tool's options and selection geometry, and the tool itself on the test desktop's X
// display, driven with xdotool.
class ScreenshotToolTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesItsArguments_data();
    void parsesItsArguments();
    void selectsRegionsAndWindows();
    void dragWritesTheRegion();
    void escapeCancelsWithoutAFile();
    void keyboardFocusStaysWithTheWindowBehind();

private:
    bool startTool(QProcess &tool, const QStringList &arguments);
    static bool xdotool(const QStringList &arguments);
    static QByteArray xdotoolOutput(const QStringList &arguments);
};

void ScreenshotToolTest::parsesItsArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("path");

    QTest::newRow("region") << QStringList{"-i", "-r", "/tmp/a.png"} << true << Mode::Region << "/tmp/a.png";
    QTest::newRow("window") << QStringList{"-W", "-i", "-r", "/tmp/b.png"} << true << Mode::Window << "/tmp/b.png";
    // In the rejected rows the mode and path are fillers: the test compares them only when parsing
    // succeeded.
    QTest::newRow("no file") << QStringList{"-i", "-r"} << false << Mode::Region << "";
    QTest::newRow("two files") << QStringList{"-i", "a.png", "b.png"} << false << Mode::Region << "";
    QTest::newRow("unknown option") << QStringList{"-x", "a.png"} << false << Mode::Region << "";
}

void ScreenshotToolTest::parsesItsArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    const std::optional<ScreenshotToolOptions> options = ScreenshotToolOptions::parse(arguments);
    QCOMPARE(options.has_value(), valid);
    if (options) {
        QTEST(options->mode, "mode");
        QTEST(options->outputPath, "path");
    }
}

void ScreenshotToolTest::selectsRegionsAndWindows()
{
    QImage still(200, 100, QImage::Format_ARGB32);
    still.fill(Qt::red);
    // The overlay covers desktop x from 100 to 299, so this pixel at image (150, 50) is the
    // desktop point (250, 50).
    still.setPixelColor(150, 50, Qt::blue);
    const SelectionOverlay overlay(still, QRect(100, 0, 200, 100), SelectionOverlay::Mode::Window,
                                   {QRect(120, 10, 50, 50), QRect(100, 0, 200, 100)});
    // Dragging up and to the left gives a normal rectangle; its size is the difference of the
    // corners, 50 - 10 by 60 - 20.
    QCOMPARE(SelectionOverlay::regionBetween({50, 60}, {10, 20}), QRect(10, 20, 40, 40));
    // A drag one pixel wide counts as no region, even when it is 30 high.
    QVERIFY(SelectionOverlay::regionBetween({10, 10}, {11, 40}).isEmpty());
    // Both rectangles hold this point; the one listed first wins.
    QCOMPARE(overlay.windowAt({130, 20}), QRect(120, 10, 50, 50)); // the topmost
    QCOMPARE(overlay.windowAt({290, 90}), QRect(100, 0, 200, 100));
    // Left of the overlay, which starts at x = 100.
    QVERIFY(overlay.windowAt({10, 10}).isEmpty());
    // Desktop x = 240 is image x = 140, so pixel (10, 10) of the crop is image (150, 50), the blue
    // one.
    const QImage cropped = overlay.crop(QRect(240, 40, 20, 20));
    QCOMPARE(cropped.size(), QSize(20, 20));
    QCOMPARE(cropped.pixelColor(10, 10), QColor(Qt::blue));
    QCOMPARE(overlay.crop(QRect(280, 90, 100, 100)).size(), QSize(20, 10)); // cut at the screen's edge
}

bool ScreenshotToolTest::xdotool(const QStringList &arguments)
{
    // execute() blocks until xdotool ends and returns a negative value when it cannot start or
    // crashes, which gives false as well.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QByteArray ScreenshotToolTest::xdotoolOutput(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A timeout, a failure and a success that printed nothing all give an empty array, so callers
    // test for empty.
    return process.waitForFinished(10000) && process.exitCode() == 0 ? process.readAllStandardOutput().trimmed() : QByteArray();
}

bool ScreenshotToolTest::startTool(QProcess &tool, const QStringList &arguments)
{
    tool.start(QStringLiteral(SCREENSHOT_TOOL), arguments);
    if (!tool.waitForStarted())
        return false;
    // Input sent before this announcement could arrive ahead of the selection, so the callers'
    // xdotool runs wait for it, at most 10 seconds.
    QSignalSpy ready(&tool, &QProcess::readyReadStandardOutput);
    return ready.wait(10000) && tool.readAllStandardOutput().startsWith("selecting");
}

void ScreenshotToolTest::dragWritesTheRegion()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs the test desktop (scripts/test-session.sh)");
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("region.png"));
    QProcess tool;
    QVERIFY(startTool(tool, {"-i", "-r", path}));
    // One xdotool run makes the whole drag, from (100, 100) by way of (200, 150) to (300, 200),
    // hence the 200 by 100 image below.
    QVERIFY(xdotool({"mousemove", "100", "100", "mousedown", "1", "mousemove", "200", "150", "mousemove", "300", "200", "mouseup", "1"}));
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 0);
    const QImage image(path);
    QCOMPARE(image.size(), QSize(200, 100));
}

void ScreenshotToolTest::escapeCancelsWithoutAFile()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs the test desktop (scripts/test-session.sh)");
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("cancelled.png"));
    QProcess tool;
    QVERIFY(startTool(tool, {"-W", "-i", "-r", path}));
    QVERIFY(xdotool({"key", "Escape"}));
    QVERIFY(tool.waitForFinished(10000));
    // exitCode() has a meaning only after a normal exit, so a crash is ruled out first.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    // Cancelling also ends with code 0; the absent file is what sets it apart from a finished
    // capture.
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(!QFile::exists(path));
}

// Once the tool has gone, typing goes on into the window that had the keyboard before it.
void ScreenshotToolTest::keyboardFocusStaysWithTheWindowBehind()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs the test desktop (scripts/test-session.sh)");
    QProcess window;
    window.start(QStringLiteral(CORVANE_TEST_ACCESSIBLE_WINDOW), {"focus-keeper", "Focus keeper"});
    QVERIFY(window.waitForStarted());
    // The chained commands wait for the window to appear, activate it, wait until it is active,
    // and print the id of the window that then has the focus.
    const QByteArray focused =
        xdotoolOutput({"search", "--sync", "--name", "^Focus keeper$", "windowactivate", "--sync", "getwindowfocus"});
    QVERIFY(!focused.isEmpty());

    QTemporaryDir directory;
    QProcess tool;
    QVERIFY(startTool(tool, {"-i", "-r", directory.filePath(QStringLiteral("region.png"))}));
    QVERIFY(xdotool({"key", "Escape"}));
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(xdotoolOutput({"getwindowfocus"}), focused);
    window.terminate();
    window.waitForFinished();
}

QTEST_MAIN(ScreenshotToolTest)
#include "tst_screenshottool.moc"
