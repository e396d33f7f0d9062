#pragma once

#include "platform/accessibility/linux/AtspiDesktop.h"
#include "platform/workspace/Workspace.h"

typedef struct _AtspiEventListener AtspiEventListener;
typedef struct _AtspiEvent AtspiEvent;

// The workspace as the AT-SPI bus sees it, on Wayland as on X11: the front application owns the
// frame in the active state, and AT-SPI's window activate and deactivate events announce changes.
class AtspiWorkspace final : public Workspace
{
    Q_OBJECT

public:
    explicit AtspiWorkspace(QObject *parent = nullptr);
    ~AtspiWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications(const QString &applicationIdentifier) override;

private:
    static void handleEvent(AtspiEvent *event, void *workspace);
    void activeFrameMoved();

    AtspiDesktop m_desktop;
    AtspiEventListener *m_listener = nullptr;
    bool m_checkScheduled = false;
};
