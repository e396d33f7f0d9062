#pragma once

#include "activity/Activity.h"
#include "activity/MeetingType.h"
#include "platform/accessibility/AccessibilityElement.h"
#include "platform/screen/RunningApplication.h"
#include "platform/screen/ShareableWindow.h"
#include "platform/workspace/WorkspaceNotification.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <deque>
#include <optional>

// Watches what the user does in other applications: whether a video-meeting window is open, and
// which application, document or web page is in front. Lives on the GUI thread.
class ActivityRecorder : public QObject
{
    Q_OBJECT

public:
    // The one recorder of the process, made on first use and never released.
    static ActivityRecorder &shared();

    explicit ActivityRecorder(QObject *parent = nullptr);

    const QString loggerCategory = QStringLiteral("ActivityRecorder");

    const std::optional<ShareableWindow> &zoomMeetingWindow() const { return m_zoomMeetingWindow; }
    const std::optional<ShareableWindow> &googleMeetWindow() const { return m_googleMeetWindow; }
    const std::optional<ShareableWindow> &slackHuddleWindow() const { return m_slackHuddleWindow; }
    const std::optional<ShareableWindow> &meetingWindow(MeetingType type) const;
    // Empty until the first update, then exactly the newest activity.
    const std::deque<Activity> &activities() const { return m_activities; }
    bool isRecording() const { return m_isRecording; }

    // Starts the once-a-second meeting poll and follows application activation. Call once.
    void start();
    // One look at the shareable windows; publishes at most one changed meeting window, in the order
    // Zoom, Google Meet, Slack. Never fails: a failed query is reported.
    QCoro::Task<> pollMeetingWindows();

    void didActivateOrDeactivateApplication(const WorkspaceNotification &notification);
    // Reads the activity again for the application of the stored one, or for the frontmost
    // application when none is stored.
    void refreshCurrentActivity();
    std::optional<Activity> activity(const RunningApplication &application);

signals:
    void zoomMeetingWindowChanged(const std::optional<ShareableWindow> &oldValue, const std::optional<ShareableWindow> &newValue);
    void googleMeetWindowChanged(const std::optional<ShareableWindow> &oldValue, const std::optional<ShareableWindow> &newValue);
    void slackHuddleWindowChanged(const std::optional<ShareableWindow> &oldValue, const std::optional<ShareableWindow> &newValue);
    // Once for every change of the queue (an update may make two).
    void activitiesChanged();

private:
    void pollIfPermitted();
    std::optional<QString> browserAddress(const QString &bundleID, AccessibilityElement &window);
    void appendActivity(const Activity &activity);
    void removeLastActivity();
    void dropAllButLastActivity();

    std::optional<ShareableWindow> m_zoomMeetingWindow;
    std::optional<ShareableWindow> m_googleMeetWindow;
    std::optional<ShareableWindow> m_slackHuddleWindow;
    std::deque<Activity> m_activities;
    bool m_isRecording = false;
    QTimer *m_timer = nullptr;
};
