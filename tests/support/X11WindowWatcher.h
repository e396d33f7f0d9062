#pragma once

#include <xcb/xcb.h>

#include <QObject>
#include <QRect>
#include <QSet>

class QSocketNotifier;

// Follows the top-level windows of one process and of the helper processes it starts on the X
// display, by their events: when each is mapped or unmapped, and when one is embedded in the system
// tray. Lives on the GUI thread.
class X11WindowWatcher : public QObject
{
    Q_OBJECT

public:
    explicit X11WindowWatcher(QObject *parent = nullptr);
    ~X11WindowWatcher() override;

    // Only windows of this process and its children are reported; set it before the process makes
    // windows.
    void setProcessId(qint64 processId) { m_processId = processId; }

    QRect geometry(xcb_window_t window) const;
    // Whether _NET_WM_STATE holds the named state, such as "_NET_WM_STATE_ABOVE".
    bool hasState(xcb_window_t window, const char *state) const;
    QString title(xcb_window_t window) const;

signals:
    void mapped(xcb_window_t window);
    void unmapped(xcb_window_t window);
    void embeddedInTray(xcb_window_t window);

private:
    void readEvents();
    bool isOfProcess(xcb_window_t window) const;
    bool isInTray(xcb_window_t window) const;
    xcb_atom_t atom(const char *name) const;

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    QSocketNotifier *m_notifier;
    qint64 m_processId = 0;
    QSet<xcb_window_t> m_watched;
};
