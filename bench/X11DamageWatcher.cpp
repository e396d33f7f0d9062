/*
 * Opens an X connection of its own, asks for damage reports on one window and emits drawn() when
 * the connection's socket brings one. At the non-empty level the server reports the first drawing
 * and then stays silent until reset() empties the damage region. Without the extension the
 * constructor returns early, isValid() stays false and drawn() is never emitted.
 */
#include "X11DamageWatcher.h"

#include <QSocketNotifier>

#include <cstdlib>

X11DamageWatcher::X11DamageWatcher(xcb_window_t window, QObject *parent)
    : QObject(parent), m_connection(xcb_connect(nullptr, nullptr))
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (!extension || !extension->present)
        return;
    m_firstEvent = extension->first_event;
    // The server answers nothing of the extension before its version is asked for.
    std::free(xcb_damage_query_version_reply(
        m_connection, xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    m_damage = xcb_generate_id(m_connection);
    xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11DamageWatcher::readEvents);
}

X11DamageWatcher::~X11DamageWatcher()
{
    xcb_disconnect(m_connection);
}

void X11DamageWatcher::reset()
{
    if (!isValid())
        return;
    xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
    // Once the server has answered, every report of earlier drawing is queued: it no longer counts.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);
}

void X11DamageWatcher::readEvents()
{
    bool wasDrawn = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The mask removes the bit that marks events sent by another client. Several reports read
        // in one go give a single drawn().
        wasDrawn = wasDrawn || (event->response_type & 0x7f) == m_firstEvent + XCB_DAMAGE_NOTIFY;
        std::free(event);
    }
    if (wasDrawn)
        emit drawn();
}
