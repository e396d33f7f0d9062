/*
 * Checks the recording toolbar from its parts up to the whole: the text format for a number of
 * seconds, the clock that moves that text on, the item that keeps its width steady, and the view
 * that picks controls or spinner by the core's state. The view tests set a state on FakeShellCore
 * first, hand the core to the view as a property, and read back visibility and call counts.
 */
#include "FakeShellCore.h"
#include "QuickItemHelpers.h"
#include "ViewHarness.h"

#include "ui/shell/ElapsedTimeText.h"
#include "ui/shell/RecordingClock.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

class RecordingToolbarTest : public QObject
{
    Q_OBJECT

private slots:
    void elapsedTimeText_data();
    void elapsedTimeText();
    void clockTicksOnTheWholeSeconds();
    void clockDigitsShareOneWidth();
    void recordingShowsTheTimeAndCallsStopAndTrash();
    void otherStatesShowOnlyTheSpinner_data();
    void otherStatesShowOnlyTheSpinner();
};

void RecordingToolbarTest::elapsedTimeText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // Minutes and seconds are always there; hours and days appear once reached. The leading field
    // is not padded, the later ones have two digits: 3725 = 1 × 3600 + 2 × 60 + 5 gives "1:02:05".
    QTest::newRow("start") << qint64(0) << "0:00";
    QTest::newRow("5 s") << qint64(5) << "0:05";
    QTest::newRow("59 s") << qint64(59) << "0:59";
    QTest::newRow("a minute") << qint64(60) << "1:00";
    QTest::newRow("65 s") << qint64(65) << "1:05";
    QTest::newRow("last second of the hour") << qint64(3599) << "59:59";
    QTest::newRow("an hour") << qint64(3600) << "1:00:00";
    QTest::newRow("hour and a bit") << qint64(3725) << "1:02:05";
    QTest::newRow("a day") << qint64(86400) << "1:00:00:00";
    // A start later than now gives a negative count, which is shown as zero.
    QTest::newRow("start in the future") << qint64(-3) << "0:00";
}

void RecordingToolbarTest::elapsedTimeText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(ElapsedTimeText::format(seconds), text);
}

// In a font whose digits differ in width the clock still keeps its width from second to second.
void RecordingToolbarTest::clockDigitsShareOneWidth()
{
    QFont font(QStringLiteral("Noto Serif CJK JP"));
    font.setPixelSize(17);
    const QFontMetricsF metrics(font);
    // With equal digit widths, also when a fallback font was chosen, the comparison below would
    // pass without showing anything.
    if (qFuzzyCompare(metrics.horizontalAdvance(u'1'), metrics.horizontalAdvance(u'0')))
        QSKIP("no font with digits of different widths here");
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *clock = harness.create(QStringLiteral("TabularDigitsText"), {{"text", "0:00"}, {"font", font}});
    QVERIFY2(clock, qPrintable(harness.errors()));
    const auto widthOf = [clock](const char *text) {
        clock->setProperty("text", QString::fromLatin1(text));
        // Runs pending layout work now, so the width belongs to the new text without waiting for a
        // frame.
        clock->ensurePolished();
        return clock->implicitWidth();
    };
    const qreal width = widthOf("0:00");
    for (const char *text : {"1:11", "4:07", "0:59"})
        QCOMPARE(widthOf(text), width);
    // Only the width of a digit is fixed, not that of the whole text: one more digit makes it
    // wider.
    QVERIFY(widthOf("10:00") > width);
}

void RecordingToolbarTest::clockTicksOnTheWholeSeconds()
{
    RecordingClock clock;
    QSignalSpy ticks(&clock, &RecordingClock::textChanged);
    // Just under a minute ago: the next tick crosses into the minute.
    clock.setStartedAt(QDateTime::currentDateTimeUtc().addMSecs(-59'400));
    QCOMPARE(clock.text(), QStringLiteral("0:59"));
    // Two changes: the one made by setStartedAt() itself and the first tick.
    QVERIFY(waitForCount(ticks, 2));
    QCOMPARE(clock.text(), QStringLiteral("1:00"));

    // No start, no clock.
    clock.setStartedAt(QDateTime());
    // Created after the start was cleared, so that change is not counted. 1.5 s is longer than the
    // one second between ticks, so a timer still running would show up.
    QSignalSpy later(&clock, &RecordingClock::textChanged);
    QVERIFY(!later.wait(1500));
}

void RecordingToolbarTest::recordingShowsTheTimeAndCallsStopAndTrash()
{
    // Declared before the harness, so the core is destroyed after the view that holds a pointer to
    // it.
    FakeShellCore core;
    core.setRecordingState(QStringLiteral("recording"), QDateTime::currentDateTimeUtc().addSecs(-5));
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *toolbar = harness.create(QStringLiteral("RecordingToolbarView"), {{QStringLiteral("core"), QVariant::fromValue<QObject *>(&core)}});
    QVERIFY2(toolbar, qPrintable(harness.errors()));
    QCOMPARE(toolbar->size(), QSizeF(170, 50));
    QVERIFY(isShown(findItem(toolbar, "recordingControls")));
    QVERIFY(!isShown(findItem(toolbar, "busyIndicator")));
    QQuickItem *time = findItem(toolbar, "elapsedTimeText");
    QCOMPARE(time->property("text").toString(), QStringLiteral("0:05"));

    // Each click calls the action again; guarding a second stop is the core's concern.
    clickItem(findItem(toolbar, "stopButton"));
    clickItem(findItem(toolbar, "stopButton"));
    clickItem(findItem(toolbar, "trashButton"));
    QCOMPARE(core.stopCount, 2);
    QCOMPARE(core.trashCount, 1);

    // Changed while the view is alive, so it has to follow the core. This state shows neither
    // controls nor spinner.
    core.setRecordingState(QStringLiteral("notRecording"));
    QVERIFY(!isShown(findItem(toolbar, "recordingControls")));
    QVERIFY(!isShown(findItem(toolbar, "busyIndicator")));
}

void RecordingToolbarTest::otherStatesShowOnlyTheSpinner_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("creatingCapture") << "creatingCapture";
    QTest::newRow("uploading") << "uploading";
    QTest::newRow("markingCaptureComplete") << "markingCaptureComplete";
}

void RecordingToolbarTest::otherStatesShowOnlyTheSpinner()
{
    QFETCH(QString, state);
    FakeShellCore core;
    // No start time is given: these states have no clock to show.
    core.setRecordingState(state);
    ViewHarness harness(QStringLiteral("Corvane.Shell"));
    QQuickItem *toolbar = harness.create(QStringLiteral("RecordingToolbarView"), {{QStringLiteral("core"), QVariant::fromValue<QObject *>(&core)}});
    QVERIFY2(toolbar, qPrintable(harness.errors()));
    QQuickItem *spinner = findItem(toolbar, "busyIndicator");
    QVERIFY(isShown(spinner));
    QVERIFY(spinner->property("running").toBool());
    // size() leaves the scale out: the item is laid out at 18 × 18 and drawn at half of that, 9 ×
    // 9.
    QCOMPARE(spinner->size(), QSizeF(18, 18));
    QCOMPARE(spinner->scale(), 0.5);
    QVERIFY(!isShown(findItem(toolbar, "recordingControls")));
}

QTEST_MAIN(RecordingToolbarTest)
#include "tst_recordingtoolbar.moc"
