/*
 * Checks how meeting windows are recognised by their titles. The table runs each title through all
 * three predicates, so a row also proves that the other two kinds do not claim it. A second test
 * hands a list of windows to the search and checks which one is kept for each kind.
 */
#include "activity/MeetingWindows.h"

#include <QTest>

namespace {

ShareableWindow window(uint32_t id, std::optional<QString> title)
{
    ShareableWindow result;
    result.windowID = id;
    result.title = std::move(title);
    return result;
}

} // namespace

class MeetingWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void classifiesTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("zoom");
        QTest::addColumn<bool>("google");
        QTest::addColumn<bool>("slack");

        // Zoom is compared as a whole and by case: both a suffix and lower-case letters make the
        // match fail.
        QTest::newRow("zoom meeting") << "Zoom Meeting" << true << false << false;
        QTest::newRow("zoom with suffix") << "Zoom Meeting 40-Minutes" << false << false << false;
        QTest::newRow("zoom lower case") << "zoom meeting" << false << false << false;
        // Meet is matched from the start with a lower-case code of three, four and three letters.
        // The last group hij passes and hijk fails, yet " - Google Chrome" after the code is
        // accepted.
        QTest::newRow("meet code") << "Meet - abc-defg-hij" << false << true << false;
        QTest::newRow("meet code and more") << "Meet - abc-defg-hij - Google Chrome" << false << true << false;
        QTest::newRow("meet upper-case code") << "Meet - ABC-DEFG-HIJ" << false << false << false;
        QTest::newRow("meet four-letter last group") << "Meet - abc-defg-hijk" << false << false << false;
        QTest::newRow("meet en dash") << QString::fromUtf8("Meet \u2013 abc-defg-hij") << false << false << false;
        QTest::newRow("meet not at start") << "Chrome: Meet - abc-defg-hij" << false << false << false;
        QTest::newRow("slack channel huddle") << "Slack - design - Huddle" << false << false << true;
        QTest::newRow("slack hyphenated channel") << "Slack - design-team - Huddle" << false << false << false;
        // The microphone has to be the very last character, so even one space after it rejects the
        // title.
        QTest::newRow("slack huddle window") << QString::fromUtf8("Huddle: design - Slack \U0001F3A4") << false << false << true;
        QTest::newRow("slack huddle window without microphone") << "Huddle: design - Slack" << false << false << false;
        QTest::newRow("slack huddle window, text after microphone")
            << QString::fromUtf8("Huddle: design - Slack \U0001F3A4 ") << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
    }

    void classifiesTitles()
    {
        QFETCH(QString, title);
        QFETCH(bool, zoom);
        QFETCH(bool, google);
        QFETCH(bool, slack);
        QCOMPARE(MeetingWindows::isZoomMeetingTitle(title), zoom);
        QCOMPARE(MeetingWindows::isGoogleMeetTitle(title), google);
        QCOMPARE(MeetingWindows::isSlackHuddleTitle(title), slack);
    }

    void lastMatchingWindowOfEachKindWins()
    {
        // Windows 1 and 4 both match Zoom, and the later one is kept. Window 2 has no title at all
        // and must be passed over.
        const MeetingWindows found = MeetingWindows::find({
            window(1, QStringLiteral("Zoom Meeting")),
            window(2, std::nullopt),
            window(3, QStringLiteral("Meet - abc-defg-hij")),
            window(4, QStringLiteral("Zoom Meeting")),
            window(5, QStringLiteral("Editor")),
        });
        // QVERIFY leaves the test on an empty optional, so the next line is reached only with a
        // value to dereference.
        QVERIFY(found.zoom);
        QCOMPARE(found.zoom->windowID, 4u);
        QVERIFY(found.google);
        QCOMPARE(found.google->windowID, 3u);
        QVERIFY(!found.slack);
    }
};

QTEST_GUILESS_MAIN(MeetingWindowsTest)
#include "tst_meetingwindows.moc"
