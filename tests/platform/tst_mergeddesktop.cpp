/*
 * Checks how two views of one desktop, X11 and the accessibility bus, are merged into one without
 * showing anything twice. Window lists go through a static merge and are compared as short text.
 * The workspace tests put two fakes behind a merged workspace, change the fakes and watch what the
 * merged one answers and announces. In both halves the order of the results is part of what is
 * checked.
 */
#include "platform/screen/MergedWindowList.h"
#include "platform/workspace/MergedWorkspace.h"
#include "platform/workspace/fake/FakeWorkspace.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The number differs between the four, so none of them can pass for another by identity. The tests
// reuse them as window owners and as front applications.
const RunningApplication browser{QStringLiteral("com.google.Chrome"), QStringLiteral("Chromium"), 40};
const RunningApplication zoom{QStringLiteral("us.zoom.xos"), QStringLiteral("zoom"), 41};
const RunningApplication editor{QStringLiteral("org.gnome.gedit"), QStringLiteral("gedit"), 42};
const RunningApplication terminal{QStringLiteral("xterm"), QStringLiteral("xterm"), 43};

// Marks the window as on screen and leaves the fields it does not name at their defaults, so test
// rows differ in id, title and owner alone.
ShareableWindow window(uint32_t id, const QString &title, const RunningApplication &owner)
{
    ShareableWindow window;
    window.windowID = id;
    window.title = title;
    window.owningApplication = owner;
    window.isOnScreen = true;
    return window;
}

// Turns windows into text such as "xterm#600001", so that a failed comparison prints something
// readable. The id is in hexadecimal to match the literals in the rows, and a missing title
// becomes an empty string.
QStringList titlesAndIds(const QList<ShareableWindow> &windows)
{
    QStringList described;
    for (const ShareableWindow &window : windows)
        described.append(window.title.value_or(QString()) + QStringLiteral("#%1").arg(window.windowID, 0, 16));
    return described;
}

// Reads the notification from the first signal argument of each recorded emission, oldest first.
// One without an application shows up as "none" and is not skipped, so the list is as long as the
// spy.
QStringList names(const QSignalSpy &spy)
{
    QStringList described;
    for (const QList<QVariant> &arguments : spy) {
        const auto notification = arguments.at(0).value<WorkspaceNotification>();
        described.append(notification.application ? notification.application->applicationName : QStringLiteral("none"));
    }
    return described;
}

} // namespace

class TestMergedDesktop : public QObject
{
    Q_OBJECT

private slots:
    // The ids show which source a merged window came from: those starting at 0xc0000001 belong to
    // the frames, the lower ones to X11.
    void windowListKeepsEachWindowOnce_data()
    {
        QTest::addColumn<QList<ShareableWindow>>("x11");
        QTest::addColumn<QList<ShareableWindow>>("frames");
        QTest::addColumn<QStringList>("merged");
        const ShareableWindow xwaylandBrowser = window(0x400001, QStringLiteral("Meet - abc-defg-hij"), browser);
        const ShareableWindow framedBrowser = window(0xc0000001, QStringLiteral("Meet - abc-defg-hij"), browser);
        const ShareableWindow waylandZoom = window(0xc0000002, QStringLiteral("Zoom Meeting"), zoom);
        const ShareableWindow oldClient = window(0x600001, QStringLiteral("xterm"), terminal);
        // The browser is in both lists with the same owner and title, so its frame entry is
        // dropped and the X11 id 400001 stays. X11 windows come first, then the frames without a
        // match, here the Zoom window.
        QTest::newRow("an XWayland window listed by both is X11's")
            << QList{xwaylandBrowser, oldClient} << QList{framedBrowser, waylandZoom}
            << QStringList{QStringLiteral("Meet - abc-defg-hij#400001"), QStringLiteral("xterm#600001"), QStringLiteral("Zoom Meeting#c0000002")};
        // With nothing from X11 to match against, the frames pass through unchanged and in their
        // own order.
        QTest::newRow("no X display: the frames alone") << QList<ShareableWindow>{} << QList{framedBrowser, waylandZoom}
                                                        << QStringList{QStringLiteral("Meet - abc-defg-hij#c0000001"),
                                                                       QStringLiteral("Zoom Meeting#c0000002")};
        // A second window of the same program with its own title is a window of its own.
        QTest::newRow("same owner, other title")
            << QList{xwaylandBrowser} << QList{window(0xc0000003, QStringLiteral("Inbox"), browser)}
            << QStringList{QStringLiteral("Meet - abc-defg-hij#400001"), QStringLiteral("Inbox#c0000003")};
        // The title alone is not enough for a match: the owner differs, so both windows stay even
        // though a user would read the same name on them.
        QTest::newRow("same title, other process")
            << QList{xwaylandBrowser} << QList{window(0xc0000004, QStringLiteral("Meet - abc-defg-hij"), editor)}
            << QStringList{QStringLiteral("Meet - abc-defg-hij#400001"), QStringLiteral("Meet - abc-defg-hij#c0000004")};
    }

    void windowListKeepsEachWindowOnce()
    {
        QFETCH(QList<ShareableWindow>, x11);
        QFETCH(QList<ShareableWindow>, frames);
        QFETCH(QStringList, merged);
        // Comparing whole lists checks the order and the absence of duplicates along with the
        // content.
        QCOMPARE(titlesAndIds(MergedWindowList::merge(x11, frames)), merged);
    }

    // The accessibility bus's active frame wins; X11 answers while it names none (an XWayland client
    // without accessibility has the focus).
    void frontApplicationPrefersTheAccessibilityBus()
    {
        // The raw pointers are kept to steer the fakes after the merged workspace has taken
        // ownership of them. They are good for as long as that workspace lives, and the test must
        // not delete them.
        auto *accessibility = new FakeWorkspace;
        auto *x11 = new FakeWorkspace;
        accessibility->setFrontmostApplication(editor);
        x11->setFrontmostApplication(terminal);
        MergedWorkspace workspace{std::unique_ptr<Workspace>(accessibility), std::unique_ptr<Workspace>(x11)};
        QCOMPARE(workspace.frontmostApplication(), editor);
        // Clearing the first source makes the answer fall through to the second at the next query,
        // with no notification needed in between.
        accessibility->setFrontmostApplication(std::nullopt);
        QCOMPARE(workspace.frontmostApplication(), terminal);

        // A null second source is allowed and stands for a session without X. If the first one
        // names nobody, the answer is empty.
        MergedWorkspace waylandOnly{std::make_unique<FakeWorkspace>(), nullptr};
        QCOMPARE(waylandOnly.frontmostApplication(), std::nullopt);
    }

    void changesOfEitherSourceAreAnnouncedOnceInOrder()
    {
        auto *accessibility = new FakeWorkspace;
        auto *x11 = new FakeWorkspace;
        // Set before the merged workspace exists, so that it starts out with gedit in front. The
        // first change can then report gedit as the application that lost the focus.
        accessibility->setFrontmostApplication(editor);
        MergedWorkspace workspace{std::unique_ptr<Workspace>(accessibility), std::unique_ptr<Workspace>(x11)};
        QSignalSpy activated(&workspace, &Workspace::applicationActivated);
        QSignalSpy deactivated(&workspace, &Workspace::applicationDeactivated);
        // Each spy records its own signal and cannot tell which came first, so this shared list
        // keeps the order across both.
        QStringList order;
        connect(&workspace, &Workspace::applicationActivated, this, [&] { order.append(QStringLiteral("activated")); });
        connect(&workspace, &Workspace::applicationDeactivated, this, [&] { order.append(QStringLiteral("deactivated")); });

        // A single activation in one source must yield a pair: gedit is deactivated first, then
        // Chromium is activated. A listener that tracks the front application would otherwise
        // briefly see two.
        accessibility->activate(browser);
        QCOMPARE(names(deactivated), QStringList{QStringLiteral("gedit")});
        QCOMPARE(names(activated), QStringList{QStringLiteral("Chromium")});
        QCOMPARE(order, (QStringList{QStringLiteral("deactivated"), QStringLiteral("activated")}));
        // X11 following the same move (an XWayland browser) announces nothing more.
        x11->activate(browser);
        // Still one activation, because the merged front application was already the browser when
        // X11 caught up.
        QCOMPARE(activated.count(), 1);
        // The accessibility bus loses the focus to an X client without accessibility.
        x11->setFrontmostApplication(terminal);
        accessibility->setFrontmostApplication(std::nullopt);
        accessibility->post({WorkspaceNotification::Name::didDeactivateApplication, browser});
        QCOMPARE(names(activated), (QStringList{QStringLiteral("Chromium"), QStringLiteral("xterm")}));
        // Two in total: gedit in the first change and one more in the second, so the posted
        // deactivation was passed on once.
        QCOMPARE(deactivated.count(), 2);
    }

    void runningApplicationsOfBothEachProcessOnce()
    {
        auto *accessibility = new FakeWorkspace;
        auto *x11 = new FakeWorkspace;
        // Same identifier and name as the browser but another number, as when a program runs
        // twice. It must survive the merge.
        const RunningApplication secondBrowser{browser.applicationIdentifier, browser.applicationName, 50};
        accessibility->setRunningApplications({browser, editor});
        x11->setRunningApplications({browser, secondBrowser, terminal});
        MergedWorkspace workspace{std::unique_ptr<Workspace>(accessibility), std::unique_ptr<Workspace>(x11)};
        // The browser reported by both sources appears once, followed by the second instance that
        // X11 alone knows. The editor and the terminal are filtered out by identifier.
        QCOMPARE(workspace.runningApplications(browser.applicationIdentifier), (QList{browser, secondBrowser}));
        QCOMPARE(workspace.runningApplications(terminal.applicationIdentifier), QList{terminal});
        // An identifier that nobody runs gives an empty list.
        QCOMPARE(workspace.runningApplications(QStringLiteral("none")), QList<RunningApplication>{});
    }
};

// The fakes stand in for the desktop, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestMergedDesktop)
#include "tst_mergeddesktop.moc"
