#pragma once

#include "platform/screen/RunningApplication.h"
#include "platform/workspace/WorkspaceNotification.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The running applications of the desktop and which one is in front. Lives on the GUI thread; its
// notifications arrive there. When the front application changes, the one that was in front is
// announced as deactivated first, then the new one as activated.
class Workspace : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Every running application with this identifier; empty when none runs.
    virtual QList<RunningApplication> runningApplications(const QString &applicationIdentifier) = 0;

signals:
    void applicationActivated(const WorkspaceNotification &notification);
    void applicationDeactivated(const WorkspaceNotification &notification);

protected:
    // The front application found at the start, which is announced to nobody.
    void setInitialFrontmost(std::optional<RunningApplication> application);
    // Announces a new front application, the one before it deactivated first; nothing when it is
    // the same application.
    void announceFrontmost(std::optional<RunningApplication> application);

private:
    std::optional<RunningApplication> m_announcedFrontmost;
};
