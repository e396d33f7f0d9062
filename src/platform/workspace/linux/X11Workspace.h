#pragma once

#include "platform/workspace/Workspace.h"
#include "platform/screen/linux/X11WindowReader.h"
#include "platform/screen/linux/XcbConnection.h"

#include <QSocketNotifier>

#include <memory>

// The X11 desktop: applications are the owners of the window manager's client windows, the front
// one owns _NET_ACTIVE_WINDOW, and a change of that root-window property is an activation.
class X11Workspace final : public Workspace
{
    Q_OBJECT

public:
    // Throws TextError when there is no X display.
    explicit X11Workspace(QObject *parent = nullptr);
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications(const QString &applicationIdentifier) override;

private:
    void readEvents();
    // For the events that a caller's round trip left in xcb's queue; not at once, so that no
    // signal comes from inside the caller's query.
    void readEventsLater();
    void activeWindowChanged();
    std::optional<RunningApplication> activeApplication();

    std::unique_ptr<XcbConnection> m_connection;
    X11WindowReader m_windowReader;
    xcb_atom_t m_netActiveWindow = XCB_ATOM_NONE;
    QSocketNotifier *m_notifier = nullptr;
};
