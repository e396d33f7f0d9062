#pragma once

#include <QKeyCombination>
#include <QString>

// A global shortcut's identity: its raw value names it (and its stored combination); the default
// combination holds until the user records another one. The description is what a desktop that
// lists the application's shortcuts shows for it.
struct KeyboardShortcutName
{
    QString rawValue;
    QKeyCombination defaultShortcut;
    QString description = {};

    friend bool operator==(const KeyboardShortcutName &, const KeyboardShortcutName &) = default;
};
