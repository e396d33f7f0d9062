#pragma once

#include <QKeyCombination>
#include <QString>

#include <optional>

// A key combination in the shortcut trigger format of the desktop portals: the modifiers CTRL,
// ALT, SHIFT and LOGO, then the key's XKB keysym name, joined by "+" (Alt+Space is "ALT+space").
class ShortcutTrigger
{
public:
    ShortcutTrigger() = delete;

    // Nothing for a key without a keysym name here, or for a combination without a key.
    static std::optional<QString> of(QKeyCombination combination);
    // The same combination as GTK and GNOME's settings write accelerators ("<Alt>space").
    static std::optional<QString> gtkAccelerator(QKeyCombination combination);
};
