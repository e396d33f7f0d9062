#include "activity/ActivityRecorder.h"
#include "base/PlatformService.h"
#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/screen/linux/X11ShareableContent.h"
#include "platform/workspace/linux/X11Workspace.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <memory>

namespace {

// Finds the X window of a process and makes the window manager activate it.
// The first visible window of a process, waiting until it is mapped.
QString windowOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(pid)});
    if (!search.waitForFinished(10000))
        return {};
    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0);
}

bool activateWindowOf(qint64 pid)
{
    const QString window = windowOf(pid);
    return !window.isEmpty() && QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window}) == 0;
}

} // namespace

// The recorder on the test desktop: X11 windows, the window manager's activation, AT-SPI.
class ActivityIntegrationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_content = std::make_unique<X11ShareableContent>();
        m_workspace = std::make_unique<X11Workspace>();
        m_accessibility = std::make_unique<AtspiAccessibility>();
        m_installed.emplace_back(m_content.get(), m_workspace.get(), m_accessibility.get());
        m_recorder = std::make_unique<ActivityRecorder>();
        m_recorder->start();
    }

    void cleanupTestCase()
    {
        for (QProcess *process : std::as_const(m_applications)) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
        m_recorder.reset();
        QThreadPool::globalInstance()->waitForDone();
        m_installed.clear();
    }

    void accessibilityIsEnabledOnTheBus() { QVERIFY(m_accessibility->isProcessTrusted()); }

    void meetingWindowsArePublishedByThePoll()
    {
        QWidget zoom;
        zoom.setWindowTitle(QStringLiteral("Zoom Meeting"));
        zoom.resize(320, 200);
        zoom.show();
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->zoomMeetingWindow().has_value(), 5000);
        QCOMPARE(m_recorder->zoomMeetingWindow()->windowID, uint32_t(zoom.winId()));

        QWidget meet;
        meet.setWindowTitle(QStringLiteral("Meet - abc-defg-hij - Chromium"));
        meet.resize(320, 200);
        meet.show();
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->googleMeetWindow().has_value(), 5000);
        QCOMPARE(m_recorder->googleMeetWindow()->windowID, uint32_t(meet.winId()));

        zoom.hide();
        meet.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->zoomMeetingWindow() && !m_recorder->googleMeetWindow(), 5000);
    }

    void activationsUpdateTheActivity()
    {
        QProcess *editor = launch({QStringLiteral("Editor"), QStringLiteral("Notes")});
        QProcess *browser = launch({QStringLiteral("chromium"), QStringLiteral("Example Page"), QStringLiteral("https://example.com/page")});
        // The browser goes in front first, so that activating the editor is a real change of the
        // active window, whichever process mapped its window last.
        QVERIFY(activateWindowOf(browser->processId()));
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->frontmostApplication()
                                     && m_workspace->frontmostApplication()->processID == browser->processId(),
                                 10000);

        QVERIFY(activateWindowOf(editor->processId()));
        QTRY_COMPARE_WITH_TIMEOUT(currentActivity(), Activity(UnknownActivity{QStringLiteral("Editor"), QStringLiteral("Notes")}), 10000);

        QSignalSpy deactivations(m_workspace.get(), &Workspace::applicationDeactivated);
        QVERIFY(activateWindowOf(browser->processId()));
        QTRY_COMPARE_WITH_TIMEOUT(currentActivity(),
                                  Activity(WebsiteActivity{QStringLiteral("com.google.Chrome"), QStringLiteral("Example Page"),
                                                           QStringLiteral("https://example.com/page")}),
                                  10000);
        QCOMPARE(m_recorder->activities().size(), 1u);
        QVERIFY(!deactivations.isEmpty());
        const auto deactivated = deactivations.constFirst().constFirst().value<WorkspaceNotification>();
        QCOMPARE(deactivated.application->processID, editor->processId());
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

    QProcess *launch(const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(CORVANE_TEST_ACCESSIBLE_WINDOW), arguments);
        m_applications.append(process);
        if (!process->waitForStarted())
            qFatal("the test window application did not start");
        return process;
    }

    std::optional<Activity> currentActivity() const
    {
        const std::deque<Activity> &activities = m_recorder->activities();
        return activities.empty() ? std::nullopt : std::optional<Activity>(activities.back());
    }

    std::unique_ptr<X11ShareableContent> m_content;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::list<Installations> m_installed;
    std::unique_ptr<ActivityRecorder> m_recorder;
    QList<QProcess *> m_applications;
};

QTEST_MAIN(ActivityIntegrationTest)
#include "tst_activityintegration.moc"
