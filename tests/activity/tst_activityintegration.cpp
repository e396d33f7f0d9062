#include "LoopbackBackend.h"
#include "SignalWait.h"
#include "activity/ActivityRecorder.h"
#include "base/PlatformService.h"
#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/screen/linux/X11ShareableContent.h"
#include "platform/workspace/linux/X11Workspace.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

const QString pageTitle = QStringLiteral("Corvane Test Page");

// Runs a command to its end in the event loop, so that the test's page server keeps serving.
bool runToEnd(QProcess &process, const QString &program, const QStringList &arguments, int timeoutMs)
{
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    if (!finished.wait(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The first visible window of a process whose title contains the given text, waiting until there is one.
QString windowOf(qint64 pid, const QString &titlePart = QString(), int timeoutMs = 10000)
{
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(pid)};
    if (!titlePart.isEmpty())
        arguments << QStringLiteral("--name") << QRegularExpression::escape(titlePart);
    // xdotool's search gives up on an X error, as when a window it reads is destroyed while a
    // browser starts: search again until the time is up.
    const QDeadlineTimer deadline(timeoutMs);
    do {
        QProcess search;
        if (runToEnd(search, QStringLiteral("xdotool"), arguments, int(std::max<qint64>(1, deadline.remainingTime()))))
            return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0);
    } while (!deadline.hasExpired());
    return {};
}

// Makes the window manager activate the window and waits until it is active.
bool activateWindow(const QString &window)
{
    QProcess activate;
    return !window.isEmpty()
           && runToEnd(activate, QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, 20000);
}

QStringList chromiumArguments(const QString &profile, const QUrl &page)
{
    QStringList arguments{QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--no-first-run"),
                          QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                          QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile};
    // Its sandbox refuses to run as root.
    if (geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");
    return arguments << page.toString();
}

// A fresh profile in the state of every profile after its first session: the search engines
// loaded once and their name kept for the address bar's label ("Search with Google or enter
// address"; the first session of a profile shows "Search or enter address").
QStringList firefoxArguments(const QString &profile, const QUrl &page)
{
    QFile preferences(QDir(profile).filePath(QStringLiteral("user.js")));
    if (!preferences.open(QIODevice::WriteOnly))
        qFatal("cannot write the Firefox profile");
    preferences.write("user_pref(\"browser.urlbar.placeholderName\", \"Google\");\n"
                      "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                      "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                      "user_pref(\"browser.aboutwelcome.enabled\", false);\n");
    return {QStringLiteral("-no-remote"), QStringLiteral("-profile"), profile, page.toString()};
}

QString describe(const std::optional<Activity> &activity)
{
    if (!activity)
        return QStringLiteral("none");
    return std::visit(
        [](const auto &value) {
            QString text = value.bundleID + QStringLiteral(" \"") + value.title + u'"';
            if constexpr (requires { value.url; })
                text += u' ' + value.url;
            return text;
        },
        *activity);
}

} // namespace

// The recorder on the test desktop: X11 windows, the window manager's activation, AT-SPI, and the
// real browsers showing a page served on 127.0.0.1.
class ActivityIntegrationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_pages.listen());
        m_pages.script("GET", QStringLiteral("/index.html"),
                       ScriptedReply::text(200, "<!doctype html><html><head><title>" + pageTitle.toUtf8()
                                                    + "</title></head><body><h1>Corvane</h1></body></html>",
                                           "text/html; charset=utf-8"));
        m_content = std::make_unique<X11ShareableContent>();
        m_workspace = std::make_unique<X11Workspace>();
        m_accessibility = std::make_unique<AtspiAccessibility>();
        m_installed.emplace_back(m_content.get(), m_workspace.get(), m_accessibility.get());
        m_recorder = std::make_unique<ActivityRecorder>();
        m_recorder->start();

        // This application's own window: the recorder passes over its activation.
        m_ownWindow.setWindowTitle(QStringLiteral("Activity tests"));
        m_ownWindow.resize(320, 200);
        m_ownWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_ownWindow));
    }

    void cleanup()
    {
        while (!m_applications.isEmpty())
            stop(m_applications.takeLast());
    }

    void cleanupTestCase()
    {
        m_recorder.reset();
        QThreadPool::globalInstance()->waitForDone();
        m_installed.clear();
    }

    void accessibilityIsEnabledOnTheBus() { QVERIFY(m_accessibility->isProcessTrusted()); }

    // Qt answers this process's accessibility requests on its GUI thread, where a synchronous
    // request of its own over the bus would wait for the messaging time-out: with nothing stored
    // yet and this application in front, its own tree is read in process.
    void ownActivityIsStoredWhenItIsInFront()
    {
        QVERIFY(activateWindow(QString::number(m_ownWindow.winId())));
        QVERIFY(waitForSignalUntil(qApp, &QGuiApplication::focusWindowChanged, [this] { return m_ownWindow.isActiveWindow(); }, 10000));
        const std::optional<RunningApplication> frontmost = m_workspace->frontmostApplication();
        QVERIFY(frontmost);
        QCOMPARE(frontmost->processID, QCoreApplication::applicationPid());

        ActivityRecorder recorder;
        recorder.refreshCurrentActivity();
        QCOMPARE(recorder.activities().size(), 1u);
        QCOMPARE(recorder.activities().back(), Activity(UnknownActivity{frontmost->applicationIdentifier, QStringLiteral("Activity tests")}));
    }

    void meetingWindowsArePublishedByThePoll()
    {
        QWidget zoom;
        zoom.setWindowTitle(QStringLiteral("Zoom Meeting"));
        zoom.resize(320, 200);
        zoom.show();
        QVERIFY(waitForSignalUntil(m_recorder.get(), &ActivityRecorder::zoomMeetingWindowChanged,
                                   [this] { return m_recorder->zoomMeetingWindow().has_value(); }, 5000));
        QCOMPARE(m_recorder->zoomMeetingWindow()->windowID, uint32_t(zoom.winId()));

        QWidget meet;
        meet.setWindowTitle(QStringLiteral("Meet - abc-defg-hij - Chromium"));
        meet.resize(320, 200);
        meet.show();
        QVERIFY(waitForSignalUntil(m_recorder.get(), &ActivityRecorder::googleMeetWindowChanged,
                                   [this] { return m_recorder->googleMeetWindow().has_value(); }, 5000));
        QCOMPARE(m_recorder->googleMeetWindow()->windowID, uint32_t(meet.winId()));

        zoom.hide();
        meet.hide();
        // One change a poll, Zoom's first.
        QVERIFY(waitForSignalUntil(m_recorder.get(), &ActivityRecorder::zoomMeetingWindowChanged,
                                   [this] { return !m_recorder->zoomMeetingWindow(); }, 5000));
        QVERIFY(waitForSignalUntil(m_recorder.get(), &ActivityRecorder::googleMeetWindowChanged,
                                   [this] { return !m_recorder->googleMeetWindow(); }, 5000));
    }

    void activationsUpdateTheActivity()
    {
        QProcess *editor = launch({QStringLiteral("Editor"), QStringLiteral("Notes")});
        QProcess *browser = launch({QStringLiteral("chromium"), QStringLiteral("Example Page"), QStringLiteral("https://example.com/page")});

        QVERIFY2(bringToFrontUntil(editor->processId(), QString(), UnknownActivity{QStringLiteral("Editor"), QStringLiteral("Notes")}),
                 qPrintable(describe(currentActivity())));

        QSignalSpy deactivations(m_workspace.get(), &Workspace::applicationDeactivated);
        const Activity website(WebsiteActivity{QStringLiteral("com.google.Chrome"), QStringLiteral("Example Page"),
                                               QStringLiteral("https://example.com/page")});
        QVERIFY2(bringToFrontUntil(browser->processId(), QString(), website), qPrintable(describe(currentActivity())));
        QCOMPARE(m_recorder->activities().size(), 1u);
        QVERIFY(!deactivations.isEmpty());
        const auto deactivated = deactivations.constFirst().constFirst().value<WorkspaceNotification>();
        QCOMPARE(deactivated.application->processID, editor->processId());
    }

    void browsersShowTheirPageAsTheActivity_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("windowTitle");
        QTest::addColumn<QString>("shownAddress");
        const QString page = m_pages.url(QStringLiteral("/index.html")).toString();
        // Chromium leaves the scheme of an http address out of its address bar.
        QTest::newRow("chromium") << "chromium" << "com.google.Chrome" << pageTitle + QStringLiteral(" - Chromium")
                                  << page.mid(QStringLiteral("http://").size());
        QTest::newRow("firefox-esr") << "firefox-esr" << "org.mozilla.firefox"
                                     << pageTitle + QStringLiteral(" \u2014 Mozilla Firefox") << page;
    }

    void browsersShowTheirPageAsTheActivity()
    {
        QFETCH(QString, program);
        QFETCH(QString, identifier);
        QFETCH(QString, windowTitle);
        QFETCH(QString, shownAddress);
        QVERIFY2(!QStandardPaths::findExecutable(program).isEmpty(), "the browser is not installed");

        const QTemporaryDir profile;
        QVERIFY(profile.isValid());
        const QUrl page = m_pages.url(QStringLiteral("/index.html"));
        QProcess *browser = launch(program, program == u"chromium" ? chromiumArguments(profile.path(), page)
                                                                   : firefoxArguments(profile.path(), page));
        // Its window shows the page's title once the page has loaded.
        QVERIFY2(!windowOf(browser->processId(), pageTitle, 120000).isEmpty(), "the browser did not show the page");

        QVERIFY2(bringToFrontUntil(browser->processId(), pageTitle, WebsiteActivity{identifier, windowTitle, shownAddress}),
                 qPrintable(describe(currentActivity())));
        QCOMPARE(m_recorder->activities().size(), 1u);
    }

private:
    struct Installations
    {
        Installations(ShareableContent *content, Workspace *workspace, Accessibility *accessibility)
            : content(content), workspace(workspace), accessibility(accessibility)
        {
        }
        PlatformService<ShareableContent>::Installation content;
        PlatformService<Workspace>::Installation workspace;
        PlatformService<Accessibility>::Installation accessibility;
    };

    // The accessible test window application.
    QProcess *launch(const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        return start(process, QStringLiteral(CORVANE_TEST_ACCESSIBLE_WINDOW), arguments);
    }

    // A browser, whose chatter stays out of the test's output.
    QProcess *launch(const QString &program, const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        return start(process, program, arguments);
    }

    QProcess *start(QProcess *process, const QString &program, const QStringList &arguments)
    {
        process->start(program, arguments);
        m_applications.append(process);
        if (!process->waitForStarted())
            qFatal("%s did not start", qPrintable(program));
        return process;
    }

    static void stop(QProcess *process)
    {
        process->terminate();
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished();
        }
        delete process;
    }

    // Brings this test's window and then the process's window to the front, which the recorder
    // sees as the process's activation, until the current activity is the expected one. An
    // application still registering with the accessibility bus or building its tree when it is
    // activated is read again at its next activation.
    bool bringToFrontUntil(qint64 pid, const QString &titlePart, const Activity &expected)
    {
        const QString window = windowOf(pid, titlePart);
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            QSignalSpy changes(m_recorder.get(), &ActivityRecorder::activitiesChanged);
            if (!activateWindow(QString::number(m_ownWindow.winId())) || !activateWindow(window))
                return false;
            while (currentActivity() != expected && changes.wait(5000)) {
            }
            if (currentActivity() == expected)
                return true;
        }
        return false;
    }

    std::optional<Activity> currentActivity() const
    {
        const std::deque<Activity> &activities = m_recorder->activities();
        return activities.empty() ? std::nullopt : std::optional<Activity>(activities.back());
    }

    LoopbackBackend m_pages;
    std::unique_ptr<X11ShareableContent> m_content;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::list<Installations> m_installed;
    std::unique_ptr<ActivityRecorder> m_recorder;
    QWidget m_ownWindow;
    QList<QProcess *> m_applications;
};

QTEST_MAIN(ActivityIntegrationTest)
#include "tst_activityintegration.moc"
