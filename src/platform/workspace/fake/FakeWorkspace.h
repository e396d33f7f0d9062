#pragma once

#include "platform/workspace/Workspace.h"

// A desktop that a test scripts: the running applications, the one in front, and notifications.
class FakeWorkspace : public Workspace
{
    Q_OBJECT

public:
    using Workspace::Workspace;

    void setRunningApplications(QList<RunningApplication> applications);
    void setFrontmostApplication(std::optional<RunningApplication> application);
    // Makes the application frontmost: the previous one is deactivated, then this one activated.
    void activate(const RunningApplication &application);
    void post(const WorkspaceNotification &notification);

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications(const QString &applicationIdentifier) override;

private:
    QList<RunningApplication> m_applications;
    std::optional<RunningApplication> m_frontmost;
};
