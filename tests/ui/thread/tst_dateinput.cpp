/*
 * Checks the conversion between a QDateTime and the local text of the date field, along with
 * stepping one part of it by cursor position and picking a calendar day. The tests mostly write
 * their dates as text and compare them as text, so they rely on the time zone set before the first
 * of them runs.
 */
#include "ui/thread/DateInputFormat.h"

#include <QTest>

class DateInputTest : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the offset the expected texts are built on: Berlin is two hours ahead of UTC in June,
    // so 10:00 UTC reads 12:00.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void formatsAndParsesLocalTime();
    void rejectsOtherTexts_data();
    void rejectsOtherTexts();
    void stepsThePartUnderTheCursor_data();
    void stepsThePartUnderTheCursor();
    void calendarKeepsTheTimeOfDay();
};

void DateInputTest::formatsAndParsesLocalTime()
{
    const QDateTime utc = QDateTime::fromString(QStringLiteral("2024-06-03T10:00:00Z"), Qt::ISODate);
    QCOMPARE(DateInputFormat::format(utc), QStringLiteral("2024-06-03 12:00:00"));
    QCOMPARE(DateInputFormat::parse(QStringLiteral("2024-06-03 12:00:00")), utc);
    QCOMPARE(DateInputFormat::parse(QStringLiteral("  2024-06-03 12:00:00 ")), utc);
    QCOMPARE(DateInputFormat::format(QDateTime()), QString());
}

void DateInputTest::rejectsOtherTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("date alone") << "2024-06-03";
    // 2023 is not a leap year, so the text has the right shape but names no real day.
    QTest::newRow("no such day") << "2023-02-29 10:00:00";
    QTest::newRow("no such minute") << "2024-06-03 10:60:00";
    QTest::newRow("letters") << "tomorrow";
}

void DateInputTest::rejectsOtherTexts()
{
    QFETCH(QString, text);
    QVERIFY(!DateInputFormat::parse(text).isValid());
}

void DateInputTest::stepsThePartUnderTheCursor_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("expected");

    // The cursor counts characters from the start of "2024-01-31 23:59:30": 2 lies in the year, 6
    // in the month, 9 in the day, 12 in the hour, 15 in the minute, and 19 is the end, after the
    // seconds.
    QTest::newRow("year") << 2 << 1 << "2025-01-31 23:59:30";
    // 31 January plus one month has no 31st to land on, so the day becomes 29, the last of
    // February in a leap year.
    QTest::newRow("month clamps the day") << 6 << 1 << "2024-02-29 23:59:30";
    QTest::newRow("day crosses the month") << 9 << 1 << "2024-02-01 23:59:30";
    QTest::newRow("hour crosses the day") << 12 << 1 << "2024-02-01 00:59:30";
    QTest::newRow("minute down") << 15 << -1 << "2024-01-31 23:58:30";
    // Thirty seconds carry through minute, hour, day and month at once.
    QTest::newRow("second crosses the minute") << 19 << 30 << "2024-02-01 00:00:00";
}

void DateInputTest::stepsThePartUnderTheCursor()
{
    QFETCH(int, cursor);
    QFETCH(int, delta);
    const QDateTime start = DateInputFormat::parse(QStringLiteral("2024-01-31 23:59:30"));
    QTEST(DateInputFormat::format(DateInputFormat::step(start, cursor, delta)), "expected");
}

void DateInputTest::calendarKeepsTheTimeOfDay()
{
    const QDateTime start = DateInputFormat::parse(QStringLiteral("2024-01-31 08:15:00"));
    QCOMPARE(DateInputFormat::format(DateInputFormat::onDay(start, 2024, 3, 5)), QStringLiteral("2024-03-05 08:15:00"));
    // There is no 30 February; the date comes back unchanged instead of turning invalid.
    QCOMPARE(DateInputFormat::onDay(start, 2024, 2, 30), start);
}

QTEST_GUILESS_MAIN(DateInputTest)
#include "tst_dateinput.moc"
