#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <QObject>

class QSocketNotifier;

// Reports when something is drawn into one X window, through the DAMAGE extension: the moment a
// shown window has its first frame. Lives on the GUI thread.
class X11DamageWatcher : public QObject
{
    Q_OBJECT

public:
    explicit X11DamageWatcher(xcb_window_t window, QObject *parent = nullptr);
    ~X11DamageWatcher() override;

    bool isValid() const { return m_damage != XCB_NONE; }
    // Forgets what was drawn so far, so that the next drawing is reported again.
    void reset();

signals:
    void drawn();

private:
    void readEvents();

    xcb_connection_t *m_connection;
    xcb_damage_damage_t m_damage = XCB_NONE;
    uint8_t m_firstEvent = 0;
    QSocketNotifier *m_notifier = nullptr;
};
