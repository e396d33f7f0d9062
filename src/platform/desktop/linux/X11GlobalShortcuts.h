#pragma once

#include "platform/desktop/GlobalShortcuts.h"

#include <xcb/xcb.h>

#include <QHash>

#include <memory>
#include <optional>

class QSocketNotifier;
class XcbConnection;
struct _XCBKeySymbols;

// Passive key grabs on the root window over a connection of its own, so that they work whatever
// Qt platform plugin runs. Every combination is grabbed four times, with and without Caps Lock and
// Num Lock, since X matches the modifier state exactly.
class X11GlobalShortcuts final : public GlobalShortcuts
{
    Q_OBJECT

public:
    // Throws TextError when there is no X display.
    explicit X11GlobalShortcuts(QObject *parent = nullptr);
    ~X11GlobalShortcuts() override;

    bool grab(QKeyCombination combination, const KeyboardShortcutName &name) override;
    void ungrab(QKeyCombination combination) override;

private:
    struct Key
    {
        xcb_keycode_t keycode = 0;
        uint16_t modifiers = 0;
    };

    std::optional<Key> keyOf(QKeyCombination combination) const;
    QList<uint16_t> lockVariants() const;
    void readEvents();
    void handle(const xcb_generic_event_t &event, const xcb_generic_event_t *next);

    std::unique_ptr<XcbConnection> m_connection;
    _XCBKeySymbols *m_symbols = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    uint16_t m_numLockMask = 0;
    // Grabbed combinations by their combined Qt value.
    QHash<int, Key> m_grabs;
    // The grabbed combination whose key is down, waiting for its release.
    std::optional<QKeyCombination> m_pressed;
    xcb_keycode_t m_pressedKeycode = 0;
};
