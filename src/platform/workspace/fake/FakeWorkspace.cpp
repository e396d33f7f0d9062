/*
 * Answers queries from what a test has set and emits the signals it asks for. The setters change
 * state silently, post() emits without touching state, and activate() does both.
 */
#include "platform/workspace/fake/FakeWorkspace.h"

void FakeWorkspace::setRunningApplications(QList<RunningApplication> applications)
{
    m_applications = std::move(applications);
}

void FakeWorkspace::setFrontmostApplication(std::optional<RunningApplication> application)
{
    m_frontmost = std::move(application);
}

void FakeWorkspace::activate(const RunningApplication &application)
{
    // The state changes first, so a slot that queries the front application already gets the new
    // one. The base class's check for an unchanged application is not used here: activating the
    // same one twice sends a deactivation and an activation again.
    const std::optional<RunningApplication> previous = std::exchange(m_frontmost, application);
    if (previous)
        post({WorkspaceNotification::Name::didDeactivateApplication, previous});
    post({WorkspaceNotification::Name::didActivateApplication, application});
}

void FakeWorkspace::post(const WorkspaceNotification &notification)
{
    if (notification.name == WorkspaceNotification::Name::didActivateApplication)
        emit applicationActivated(notification);
    else
        emit applicationDeactivated(notification);
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication()
{
    return m_frontmost;
}

QList<RunningApplication> FakeWorkspace::runningApplications(const QString &applicationIdentifier)
{
    QList<RunningApplication> matching;
    for (const RunningApplication &application : m_applications) {
        // Several processes may share an identifier; all are returned, in the order set.
        if (application.applicationIdentifier == applicationIdentifier)
            matching.append(application);
    }
    return matching;
}
