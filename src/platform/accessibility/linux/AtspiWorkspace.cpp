#include "platform/accessibility/linux/AtspiWorkspace.h"

#include <atspi/atspi.h>

namespace {

const char *const windowEvents[] = {"window:activate", "window:deactivate"};

} // namespace

AtspiWorkspace::AtspiWorkspace(QObject *parent) : Workspace(parent)
{
    m_listener = atspi_event_listener_new(&AtspiWorkspace::handleEvent, this, nullptr);
    for (const char *event : windowEvents) {
        GError *error = nullptr;
        atspi_event_listener_register(m_listener, event, &error);
        if (error)
            g_error_free(error);
    }
    setInitialFrontmost(frontmostApplication());
}

AtspiWorkspace::~AtspiWorkspace()
{
    for (const char *event : windowEvents) {
        GError *error = nullptr;
        atspi_event_listener_deregister(m_listener, event, &error);
        if (error)
            g_error_free(error);
    }
    g_object_unref(m_listener);
}

std::optional<RunningApplication> AtspiWorkspace::frontmostApplication()
{
    for (const AtspiDesktop::Frame &frame : m_desktop.frames()) {
        if (frame.isActive)
            return frame.window.owningApplication;
    }
    return std::nullopt;
}

QList<RunningApplication> AtspiWorkspace::runningApplications(const QString &applicationIdentifier)
{
    QList<RunningApplication> matching;
    for (const AtspiDesktop::Frame &frame : m_desktop.frames()) {
        const std::optional<RunningApplication> &owner = frame.window.owningApplication;
        if (owner && owner->applicationIdentifier == applicationIdentifier && !matching.contains(*owner))
            matching.append(*owner);
    }
    return matching;
}

// Runs inside libatspi's dispatch: the desktop is read once the event has been handled, and a burst
// of events (deactivate, then activate) is read once.
void AtspiWorkspace::handleEvent(AtspiEvent *event, void *workspace)
{
    g_boxed_free(ATSPI_TYPE_EVENT, event);
    auto *self = static_cast<AtspiWorkspace *>(workspace);
    if (std::exchange(self->m_checkScheduled, true))
        return;
    QMetaObject::invokeMethod(self, &AtspiWorkspace::activeFrameMoved, Qt::QueuedConnection);
}

// Focus moving between frames of one application is no activation.
void AtspiWorkspace::activeFrameMoved()
{
    m_checkScheduled = false;
    announceFrontmost(frontmostApplication());
}
