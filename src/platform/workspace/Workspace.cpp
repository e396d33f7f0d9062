/*
 * Remembers the last announced front application and signals only when a new answer differs from
 * it.
 */
#include "platform/workspace/Workspace.h"

#include <utility>

void Workspace::setInitialFrontmost(std::optional<RunningApplication> application)
{
    m_announcedFrontmost = std::move(application);
}

void Workspace::announceFrontmost(std::optional<RunningApplication> application)
{
    if (application == m_announcedFrontmost)
        return;
    // Stored before the signals go out, so a slot that announces again compares with the new
    // application. From A to none, only A's deactivation is sent.
    const std::optional<RunningApplication> previous = std::exchange(m_announcedFrontmost, application);
    if (previous)
        emit applicationDeactivated({WorkspaceNotification::Name::didDeactivateApplication, previous});
    if (application)
        emit applicationActivated({WorkspaceNotification::Name::didActivateApplication, application});
}
