#pragma once

#include <QKeyCombination>
#include <QString>

// A global shortcut's identity: its raw value names it (and its stored combination); the default
// combination holds until the user records another one.
struct KeyboardShortcutName
{
    QString rawValue;
    QKeyCombination defaultShortcut;

    friend bool operator==(const KeyboardShortcutName &, const KeyboardShortcutName &) = default;
};
