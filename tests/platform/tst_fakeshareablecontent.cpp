/*
 * Checks an in-memory window list: setting a window adds it or replaces the one with its ID,
 * queries return a snapshot that may be limited to windows on screen, and a scripted failure makes
 * queries throw until it is cleared.
 */
#include "diagnostics/TextError.h"
#include "platform/fake/FakeShareableContent.h"

#include <QTest>

class TestFakeShareableContent : public QObject
{
    Q_OBJECT

private:
    // Leaves the frame at its default, since no test here looks at geometry.
    static ShareableWindow window(uint32_t id, QString title, bool onScreen, const RunningApplication &owner)
    {
        ShareableWindow result;
        result.windowID = id;
        result.title = std::move(title);
        result.isOnScreen = onScreen;
        result.owningApplication = owner;
        return result;
    }

private slots:
    void windowsAreListedInOrderAndReplacedInPlace()
    {
        const RunningApplication zoom{"us.zoom.xos", "Zoom", 41};
        FakeShareableContent content;
        content.setWindow(window(1, "Zoom", true, zoom));
        content.setWindow(window(2, "Notes", true, zoom));
        // Reuses ID 1, so it must overwrite the first entry in place and not add a third.
        content.setWindow(window(1, "Zoom Meeting", false, zoom));

        const auto snapshot = content.current();
        QCOMPARE(snapshot.windows.size(), 2);
        QCOMPARE(snapshot.windows[0].title, QString("Zoom Meeting"));
        QCOMPARE(snapshot.windows[1].windowID, 2u);
        QCOMPARE(snapshot.applications, QList<RunningApplication>{zoom});

        // Only window 2 is on screen after the replacement.
        QCOMPARE(content.current({.onScreenWindowsOnly = true}).windows.size(), 1);
        content.removeWindow(2);
        QCOMPARE(content.current({.onScreenWindowsOnly = true}).windows.size(), 0);
    }

    void windowsCompareByXWindowOnly()
    {
        const RunningApplication app{"a", "A", 1};
        QCOMPARE(window(7, "before", true, app), window(7, "after", false, app));
        QVERIFY(window(7, "same", true, app) != window(8, "same", true, app));
    }

    void failureThrowsUntilCleared()
    {
        FakeShareableContent content;
        content.setFailure("The display went away");
        try {
            // This must throw; if it returns, the next line fails the test and leaves it.
            content.current();
            QFAIL("expected a failure");
        } catch (const TextError &error) {
            QCOMPARE(error.description(), QString("The display went away"));
        }
        content.setFailure(std::nullopt);
        content.current();
        // One failed and one successful query: both count.
        QCOMPARE(content.queryCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFakeShareableContent)
#include "tst_fakeshareablecontent.moc"
