#pragma once

#include "platform/workspace/Workspace.h"

#include <memory>

// The workspace of a desktop read from two sources: the accessibility bus, which sees every
// application's active frame (Wayland ones too), and X11, which sees XWayland's windows and those
// of applications without accessibility. The front application is the accessibility bus's while
// it names one, else X11's; running applications are those of both, each process once.
class MergedWorkspace final : public Workspace
{
    Q_OBJECT

public:
    // `secondary` may be absent (no X display).
    MergedWorkspace(std::unique_ptr<Workspace> primary, std::unique_ptr<Workspace> secondary, QObject *parent = nullptr);
    ~MergedWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications(const QString &applicationIdentifier) override;

private:
    void sourceChanged();

    std::unique_ptr<Workspace> m_primary;
    std::unique_ptr<Workspace> m_secondary;
};
