#include "BuildConfig.h"
#include "SignalWait.h"
#include "activity/ActivityRecorder.h"
#include "base/PlatformService.h"
#include "platform/accessibility/fake/FakeAccessibility.h"
#include "platform/accessibility/fake/FakeAccessibilityElement.h"
#include "platform/reporting/fake/FakeCrashReporter.h"
#include "platform/screen/fake/FakeShareableContent.h"
#include "platform/workspace/fake/FakeWorkspace.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

namespace {

QStringList errorLog;

void recordErrors(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg)
        errorLog.append(message);
}

ShareableWindow window(uint32_t id, const QString &title)
{
    ShareableWindow result;
    result.windowID = id;
    result.title = title;
    result.isOnScreen = true;
    return result;
}

RunningApplication application(const QString &identifier, int64_t pid)
{
    return {identifier, identifier.section(u'.', -1), pid};
}

using Element = std::shared_ptr<FakeAccessibilityElement>;

// An application element with a focused window titled "Window".
struct ApplicationTree
{
    Element application;
    Element window;
};

ApplicationTree makeTree(const FakeAccessibilityElement::ReadLog &readLog = nullptr)
{
    ApplicationTree tree{std::make_shared<FakeAccessibilityElement>(QStringLiteral("app"), readLog),
                         std::make_shared<FakeAccessibilityElement>(QStringLiteral("window"), readLog)};
    tree.application->focusedWindowElement = tree.window;
    tree.window->titleText = QStringLiteral("Window");
    return tree;
}

// A chain of `depth` elements under the parent, each the only child of the one before; returns the last.
Element addChain(const Element &parent, int depth, const QString &prefix)
{
    Element current = parent;
    for (int level = 0; level < depth; ++level)
        current = current->addChild(prefix + QString::number(level));
    return current;
}

} // namespace

class ActivityRecorderTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        errorLog.clear();
        m_previousHandler = qInstallMessageHandler(recordErrors);
        m_content = std::make_unique<FakeShareableContent>();
        m_workspace = std::make_unique<FakeWorkspace>();
        m_accessibility = std::make_unique<FakeAccessibility>();
        m_crashReporter = std::make_unique<FakeCrashReporter>();
        m_installations.emplace_back(m_content.get(), m_workspace.get(), m_accessibility.get(), m_crashReporter.get());
        m_recorder = std::make_unique<ActivityRecorder>();
    }

    void cleanup()
    {
        m_recorder.reset();
        // A poll still reading the fake content on the pool must finish before the fake goes.
        QThreadPool::globalInstance()->waitForDone();
        m_installations.clear();
        qInstallMessageHandler(m_previousHandler);
    }

    void publishesOneChangePerPollInMeetingOrder()
    {
        m_content->setWindow(window(1, QStringLiteral("Huddle: design - Slack \U0001F3A4")));
        m_content->setWindow(window(2, QStringLiteral("Meet - abc-defg-hij")));
        m_content->setWindow(window(3, QStringLiteral("Zoom Meeting")));
        QSignalSpy zoom(m_recorder.get(), &ActivityRecorder::zoomMeetingWindowChanged);
        QSignalSpy google(m_recorder.get(), &ActivityRecorder::googleMeetWindowChanged);
        QSignalSpy slack(m_recorder.get(), &ActivityRecorder::slackHuddleWindowChanged);

        poll();
        QCOMPARE(zoom.size(), 1);
        QCOMPARE(google.size() + slack.size(), 0);
        QCOMPARE(m_recorder->zoomMeetingWindow()->windowID, 3u);
        QVERIFY(!zoom[0][0].value<std::optional<ShareableWindow>>());

        poll();
        QCOMPARE(google.size(), 1);
        QCOMPARE(m_recorder->googleMeetWindow()->windowID, 2u);
        QCOMPARE(slack.size(), 0);

        poll();
        QCOMPARE(slack.size(), 1);
        QCOMPARE(m_recorder->slackHuddleWindow()->windowID, 1u);

        poll();
        QCOMPARE(zoom.size() + google.size() + slack.size(), 3);
    }

    void zoomEndingIsPublishedBeforeSlackBeginning()
    {
        m_content->setWindow(window(1, QStringLiteral("Zoom Meeting")));
        poll();
        m_content->removeWindow(1);
        m_content->setWindow(window(2, QStringLiteral("Slack - design - Huddle")));

        poll();
        QVERIFY(!m_recorder->zoomMeetingWindow());
        QVERIFY(!m_recorder->slackHuddleWindow());
        poll();
        QCOMPARE(m_recorder->slackHuddleWindow()->windowID, 2u);
    }

    void laterWindowOfTheSameKindReplacesThePublishedOne()
    {
        m_content->setWindow(window(1, QStringLiteral("Zoom Meeting")));
        poll();
        m_content->setWindow(window(2, QStringLiteral("Zoom Meeting")));
        QSignalSpy zoom(m_recorder.get(), &ActivityRecorder::zoomMeetingWindowChanged);
        poll();
        QCOMPARE(zoom.size(), 1);
        QCOMPARE(zoom[0][0].value<std::optional<ShareableWindow>>()->windowID, 1u);
        QCOMPARE(m_recorder->zoomMeetingWindow()->windowID, 2u);
    }

    void failedQueryIsReportedAndPublishesNothing()
    {
        m_content->setWindow(window(1, QStringLiteral("Zoom Meeting")));
        poll();
        m_content->setFailure(QStringLiteral("display went away"));
        QSignalSpy zoom(m_recorder.get(), &ActivityRecorder::zoomMeetingWindowChanged);

        poll();
        const QString expected = QStringLiteral("pollMeetingWindows() failed to get shareable window display went away");
        QCOMPARE(errorLog, QStringList{expected});
        QCOMPARE(m_crashReporter->capturedMessages(), QStringList{expected});
        QCOMPARE(zoom.size(), 0);
        QCOMPARE(m_recorder->zoomMeetingWindow()->windowID, 1u);
    }

    void startPollsEverySecondOnlyWithScreenCaptureAccess()
    {
        m_content->setScreenCaptureAccess(false);
        m_content->setWindow(window(1, QStringLiteral("Zoom Meeting")));
        m_recorder->start();
        QVERIFY(m_recorder->isRecording());
        // The poll's own timer: connected after the recorder, this spy sees each tick once the
        // recorder has decided whether to query.
        const auto *pollTimer = m_recorder->findChild<QTimer *>();
        QVERIFY(pollTimer);
        QCOMPARE(pollTimer->interval(), 1000);
        QSignalSpy ticks(pollTimer, &QTimer::timeout);
        QVERIFY(ticks.wait()); // the first poll at once, then this one
        QCOMPARE(m_content->queryCount(), 0);

        m_content->setScreenCaptureAccess(true);
        QVERIFY(waitForSignalUntil(m_recorder.get(), &ActivityRecorder::zoomMeetingWindowChanged,
                                   [this] { return m_recorder->zoomMeetingWindow().has_value(); }, 3000));

        // Access withdrawn: the published window stays although the meeting ended.
        m_content->setScreenCaptureAccess(false);
        m_content->removeWindow(1);
        const int queries = m_content->queryCount();
        ticks.clear();
        QVERIFY(ticks.wait());
        QCOMPARE(m_content->queryCount(), queries);
        QVERIFY(m_recorder->zoomMeetingWindow().has_value());
    }

    void startFollowsActivations()
    {
        ApplicationTree tree = makeTree();
        m_accessibility->setApplicationElement(10, tree.application);
        m_recorder->start();
        m_workspace->activate(application(QStringLiteral("org.example.Editor"), 10));
        QCOMPARE(m_recorder->activities().size(), 1u);
        QCOMPARE(m_recorder->activities().back(), Activity(UnknownActivity{QStringLiteral("org.example.Editor"), QStringLiteral("Window")}));
    }

    void activationHandlerSteps_data()
    {
        QTest::addColumn<int>("notificationKind");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("expectedLog");
        QTest::addColumn<bool>("queueChanges");

        const int activate = int(WorkspaceNotification::Name::didActivateApplication);
        const int deactivate = int(WorkspaceNotification::Name::didDeactivateApplication);
        QTest::newRow("no application") << activate << "noApplication"
                                        << "didActivateOrDeactivateApplication(notification:) expected "
                                           "NSWorkspaceDidActivateApplicationNotification to have app: "
                                           "WorkspaceNotification(didActivateApplication, application: none)"
                                        << false;
        QTest::newRow("this application") << activate << "self" << QString() << false;
        QTest::newRow("deactivation") << deactivate << "plain" << QString() << false;
        QTest::newRow("missing identifier") << activate << "noIdentifier"
                                            << "activity(forApplication:) app is missing bundle ID: "
                                               "RunningApplication(<no identifier> \"tool\" pid=10)"
                                            << false;
        QTest::newRow("no accessibility element")
            << activate << "noElement"
            << "activity(forApplication:) could not make the accessibility application element from "
               "app=RunningApplication(org.example.Editor \"Editor\" pid=10)"
            << false;
        QTest::newRow("no focused window") << activate << "noWindow"
                                           << "activity(forApplication:) failed to get focusedWindow app=FakeAccessibilityElement(app)"
                                           << false;
        QTest::newRow("no title") << activate << "noTitle"
                                  << "activity(forApplication:) failed to get title window=FakeAccessibilityElement(window)" << false;
        QTest::newRow("activated") << activate << "plain" << QString() << true;
    }

    void activationHandlerSteps()
    {
        QFETCH(int, notificationKind);
        QFETCH(QString, scenario);
        QFETCH(QString, expectedLog);
        QFETCH(bool, queueChanges);

        const Activity previous = UnknownActivity{QStringLiteral("org.example.Previous"), QStringLiteral("Before")};
        seedActivity(previous);

        ApplicationTree tree = makeTree();
        RunningApplication app = application(QStringLiteral("org.example.Editor"), 10);
        if (scenario == QLatin1String("self"))
            app.applicationIdentifier = QLatin1String(BuildConfig::applicationId);
        if (scenario == QLatin1String("noIdentifier"))
            app = {QString(), QStringLiteral("tool"), 10};
        if (scenario == QLatin1String("noWindow"))
            tree.application->focusedWindowElement = nullptr;
        if (scenario == QLatin1String("noTitle"))
            tree.window->titleText.reset();
        if (scenario != QLatin1String("noElement"))
            m_accessibility->setApplicationElement(10, tree.application);

        WorkspaceNotification notification{WorkspaceNotification::Name(notificationKind), app};
        if (scenario == QLatin1String("noApplication"))
            notification.application.reset();
        errorLog.clear();
        m_recorder->didActivateOrDeactivateApplication(notification);

        QCOMPARE(errorLog, expectedLog.isEmpty() ? QStringList() : QStringList{expectedLog});
        QCOMPARE(m_recorder->activities().size(), 1u);
        const Activity expected = queueChanges ? Activity(UnknownActivity{QStringLiteral("org.example.Editor"), QStringLiteral("Window")})
                                               : previous;
        QCOMPARE(m_recorder->activities().back(), expected);
    }

    void activationReplacesTheActivityInTwoChanges()
    {
        seedActivity(UnknownActivity{QStringLiteral("org.example.Previous"), QStringLiteral("Before")});
        ApplicationTree tree = makeTree();
        tree.window->documentText = QStringLiteral("file:///home/user/notes.txt");
        m_accessibility->setApplicationElement(10, tree.application);
        QSignalSpy changes(m_recorder.get(), &ActivityRecorder::activitiesChanged);

        m_recorder->didActivateOrDeactivateApplication(
            {WorkspaceNotification::Name::didActivateApplication, application(QStringLiteral("org.example.Editor"), 10)});

        QCOMPARE(changes.size(), 2);
        QCOMPARE(m_recorder->activities().size(), 1u);
        QCOMPARE(m_recorder->activities().back(),
                 Activity(DocumentActivity{QStringLiteral("org.example.Editor"), QStringLiteral("Window"),
                                           QStringLiteral("file:///home/user/notes.txt")}));
    }

    void safariAddressIsTheFirstMatchInWalkOrder()
    {
        auto readLog = std::make_shared<QStringList>();
        ApplicationTree tree = makeTree(readLog);
        const Element toolbar = tree.window->addChild(QStringLiteral("toolbar"));
        const Element early = toolbar->addChild(QStringLiteral("early"));
        early->descriptionText = QStringLiteral("smart search field early");
        early->valueData = QStringLiteral("https://early.example/");
        const Element content = tree.window->addChild(QStringLiteral("content"));
        const Element late = content->addChild(QStringLiteral("late"));
        late->descriptionText = QStringLiteral("smart search field");
        late->valueData = QStringLiteral("https://example.com/");
        const Element empty = tree.window->addChild(QStringLiteral("empty"));
        empty->childElements.emplace();
        m_accessibility->setApplicationElement(10, tree.application);

        const std::optional<Activity> result = m_recorder->activity(application(QStringLiteral("com.apple.Safari"), 10));

        QCOMPARE(result, std::optional<Activity>(WebsiteActivity{QStringLiteral("com.apple.Safari"), QStringLiteral("Window"),
                                                                 QStringLiteral("https://example.com/")}));
        const QStringList walk{QStringLiteral("window.children"),    QStringLiteral("empty.description"),
                               QStringLiteral("empty.children"),     QStringLiteral("content.description"),
                               QStringLiteral("content.children"),   QStringLiteral("late.description"),
                               QStringLiteral("late.value")};
        QCOMPARE(readLog->mid(readLog->indexOf(QStringLiteral("window.children"))), walk);
        QVERIFY(errorLog.isEmpty());
    }

    void addressSearchStopsAtTheExpansionLimit_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("notFoundLog");

        const QString firefoxLog = QStringLiteral("activity(forApplication:) failed to locate browser URL for Firefox");
        const QString chromeLog = QStringLiteral("activity(forApplication:) failed to locate browser URL for Chrome");
        // The element at depth d is examined after d - 1 expansions.
        QTest::newRow("firefox within limit") << "org.mozilla.firefox" << 128 << true << firefoxLog;
        QTest::newRow("firefox past limit") << "org.mozilla.firefox" << 129 << false << firefoxLog;
        QTest::newRow("nightly past limit") << "org.mozilla.nightly" << 129 << false << firefoxLog;
        QTest::newRow("chrome within limit") << "com.google.Chrome" << 512 << true << chromeLog;
        QTest::newRow("edge past limit") << "com.microsoft.edgemac" << 513 << false << chromeLog;
    }

    void addressSearchStopsAtTheExpansionLimit()
    {
        QFETCH(QString, bundleID);
        QFETCH(int, depth);
        QFETCH(bool, found);
        QFETCH(QString, notFoundLog);

        ApplicationTree tree = makeTree();
        tree.window->documentText = QStringLiteral("https://document.example/");
        const Element address = addChain(tree.window, depth, QStringLiteral("level"));
        address->descriptionText = bundleID.startsWith(QLatin1String("org.mozilla")) ? QStringLiteral("Search with Google or enter address")
                                                                                      : QStringLiteral("Address and search bar");
        address->valueData = QStringLiteral("https://example.com/");
        m_accessibility->setApplicationElement(10, tree.application);

        const std::optional<Activity> result = m_recorder->activity(application(bundleID, 10));

        if (found) {
            QCOMPARE(result, std::optional<Activity>(WebsiteActivity{bundleID, QStringLiteral("Window"), QStringLiteral("https://example.com/")}));
            QVERIFY(errorLog.isEmpty());
        } else {
            QCOMPARE(result, std::optional<Activity>(DocumentActivity{bundleID, QStringLiteral("Window"),
                                                                      QStringLiteral("https://document.example/")}));
            QCOMPARE(errorLog, QStringList{notFoundLog});
        }
    }

    void firefoxAddressBarLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("found");

        QTest::newRow("search engine named") << "Search with Google or enter address" << true;
        // A profile's first session, before the engine's name is kept.
        QTest::newRow("no search engine yet") << "Search or enter address" << true;
        QTest::newRow("other field") << "Search the web" << false;
        QTest::newRow("label inside a longer text") << "Tip: Search or enter address here" << false;
    }

    void firefoxAddressBarLabels()
    {
        QFETCH(QString, label);
        QFETCH(bool, found);

        ApplicationTree tree = makeTree();
        const Element field = tree.window->addChild(QStringLiteral("field"));
        field->descriptionText = label;
        field->valueData = QStringLiteral("https://example.com/");
        m_accessibility->setApplicationElement(10, tree.application);

        const std::optional<Activity> result = m_recorder->activity(application(QStringLiteral("org.mozilla.firefox"), 10));

        if (found)
            QCOMPARE(result, std::optional<Activity>(WebsiteActivity{QStringLiteral("org.mozilla.firefox"), QStringLiteral("Window"),
                                                                     QStringLiteral("https://example.com/")}));
        else
            QCOMPARE(result, std::optional<Activity>(UnknownActivity{QStringLiteral("org.mozilla.firefox"), QStringLiteral("Window")}));
    }

    void browserFallbacks_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("expectedLog");

        QTest::newRow("chrome window without children") << "com.google.Chrome" << "noChildren"
                                                        << "activity(forApplication:) failed to locate browser URL for Chrome";
        QTest::newRow("safari without match") << "com.apple.Safari" << "noMatch"
                                              << "activity(forApplication:) failed to locate browser URL for Safari";
        QTest::newRow("address without text value") << "com.google.Chrome" << "numericValue" << QString();
        QTest::newRow("address without value") << "com.google.Chrome" << "noValue" << QString();
    }

    void browserFallbacks()
    {
        QFETCH(QString, bundleID);
        QFETCH(QString, scenario);
        QFETCH(QString, expectedLog);

        ApplicationTree tree = makeTree();
        if (scenario != QLatin1String("noChildren")) {
            const Element field = tree.window->addChild(QStringLiteral("field"));
            if (scenario == QLatin1String("numericValue"))
                field->valueData = QVariant(42);
            if (scenario != QLatin1String("noMatch"))
                field->descriptionText = QStringLiteral("Address and search bar");
        }
        m_accessibility->setApplicationElement(10, tree.application);

        const std::optional<Activity> result = m_recorder->activity(application(bundleID, 10));

        QCOMPARE(result, std::optional<Activity>(UnknownActivity{bundleID, QStringLiteral("Window")}));
        QCOMPARE(errorLog, expectedLog.isEmpty() ? QStringList() : QStringList{expectedLog});
    }

    void arcAddressIsTheFirstStaticText()
    {
        ApplicationTree tree = makeTree();
        const Element label = tree.window->addChild(QStringLiteral("label"));
        label->roleName = QStringLiteral("AXStaticText");
        label->valueData = QStringLiteral("arc.example/page");
        const Element button = tree.window->addChild(QStringLiteral("button"));
        button->roleName = QStringLiteral("AXButton");
        button->descriptionText = QStringLiteral("Address and search bar");
        m_accessibility->setApplicationElement(10, tree.application);

        const std::optional<Activity> result = m_recorder->activity(application(QStringLiteral("company.thebrowser.Browser"), 10));

        QCOMPARE(result, std::optional<Activity>(WebsiteActivity{QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Window"),
                                                                 QStringLiteral("arc.example/page")}));
    }

    void emptyTitleAndEmptyAddressAreValues()
    {
        ApplicationTree tree = makeTree();
        tree.window->titleText = QString();
        const Element field = tree.window->addChild(QStringLiteral("field"));
        field->descriptionText = QStringLiteral("Address and search bar");
        field->valueData = QString();
        m_accessibility->setApplicationElement(10, tree.application);

        const std::optional<Activity> result = m_recorder->activity(application(QStringLiteral("com.google.Chrome"), 10));

        QCOMPARE(result, std::optional<Activity>(WebsiteActivity{QStringLiteral("com.google.Chrome"), QString(), QString()}));
    }

    void refreshCurrentActivity_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("expectedChanges");
        QTest::addColumn<QString>("expectedTitle");

        QTest::newRow("empty queue, frontmost application") << "frontmost" << 1 << "Fresh";
        QTest::newRow("empty queue, this application in front") << "selfFrontmost" << 1 << "Fresh";
        QTest::newRow("empty queue, nothing in front") << "noFrontmost" << 0 << QString();
        QTest::newRow("stored application still runs") << "stored" << 2 << "Fresh";
        QTest::newRow("stored application quit") << "storedQuit" << 0 << "Before";
        QTest::newRow("stored application lost its window") << "storedNoWindow" << 0 << "Before";
    }

    void refreshCurrentActivity()
    {
        QFETCH(QString, scenario);
        QFETCH(int, expectedChanges);
        QFETCH(QString, expectedTitle);

        const QString editor = QStringLiteral("org.example.Editor");
        const QString identifier = scenario == QLatin1String("selfFrontmost") ? QLatin1String(BuildConfig::applicationId) : editor;
        ApplicationTree tree = makeTree();
        tree.window->titleText = QStringLiteral("Fresh");
        m_accessibility->setApplicationElement(10, tree.application);
        if (scenario.startsWith(QLatin1String("stored"))) {
            seedActivity(UnknownActivity{editor, QStringLiteral("Before")});
            if (scenario != QLatin1String("storedQuit"))
                m_workspace->setRunningApplications({application(editor, 10), application(editor, 11)});
            if (scenario == QLatin1String("storedNoWindow"))
                tree.application->focusedWindowElement = nullptr;
        } else if (scenario != QLatin1String("noFrontmost")) {
            m_workspace->setFrontmostApplication(application(identifier, 10));
        }
        QSignalSpy changes(m_recorder.get(), &ActivityRecorder::activitiesChanged);

        m_recorder->refreshCurrentActivity();

        QCOMPARE(changes.size(), expectedChanges);
        if (expectedTitle.isEmpty()) {
            QVERIFY(m_recorder->activities().empty());
        } else {
            QCOMPARE(m_recorder->activities().size(), 1u);
            QCOMPARE(m_recorder->activities().back(), Activity(UnknownActivity{identifier, expectedTitle}));
        }
    }

    void activityEqualityIsCanonical()
    {
        const Activity composed = UnknownActivity{QStringLiteral("org.example.Editor"), QStringLiteral("caf\u00e9")};
        const Activity decomposed = UnknownActivity{QStringLiteral("org.example.Editor"), QStringLiteral("cafe\u0301")};
        QCOMPARE(composed, decomposed);
        QCOMPARE(qHash(composed), qHash(decomposed));
        QVERIFY(composed != Activity(DocumentActivity{QStringLiteral("org.example.Editor"), QStringLiteral("caf\u00e9"), QString()}));
    }

private:
    struct Installations
    {
        Installations(ShareableContent *content, Workspace *workspace, Accessibility *accessibility, CrashReporter *reporter)
            : content(content), workspace(workspace), accessibility(accessibility), reporter(reporter)
        {
        }
        PlatformService<ShareableContent>::Installation content;
        PlatformService<Workspace>::Installation workspace;
        PlatformService<Accessibility>::Installation accessibility;
        PlatformService<CrashReporter>::Installation reporter;
    };

    void poll() { QCoro::waitFor(m_recorder->pollMeetingWindows()); }

    // Puts one activity into the queue through an activation.
    void seedActivity(const Activity &activity)
    {
        const auto &unknown = std::get<UnknownActivity>(activity);
        ApplicationTree tree = makeTree();
        tree.window->titleText = unknown.title;
        m_accessibility->setApplicationElement(99, tree.application);
        m_recorder->didActivateOrDeactivateApplication({WorkspaceNotification::Name::didActivateApplication, application(unknown.bundleID, 99)});
        QCOMPARE(m_recorder->activities().back(), activity);
    }

    QtMessageHandler m_previousHandler = nullptr;
    std::unique_ptr<FakeShareableContent> m_content;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<FakeAccessibility> m_accessibility;
    std::unique_ptr<FakeCrashReporter> m_crashReporter;
    std::list<Installations> m_installations;
    std::unique_ptr<ActivityRecorder> m_recorder;
};

QTEST_GUILESS_MAIN(ActivityRecorderTest)
#include "tst_activityrecorder.moc"
