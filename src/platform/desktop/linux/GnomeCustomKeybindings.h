#pragma once

#include <QString>

// GNOME's custom keyboard shortcuts, as its keyboard settings keep them: each one a relocatable
// org.gnome.settings-daemon.plugins.media-keys.custom-keybinding at a path of its own (name,
// command, binding), listed in the media-keys plugin's custom-keybindings.
class GnomeCustomKeybindings
{
public:
    GnomeCustomKeybindings() = delete;

    // The schemas are installed and the desktop is GNOME.
    static bool isAvailable();
    // Writes the shortcut `id` (a path element: letters, digits and hyphens) and lists it once.
    static bool set(const QString &id, const QString &name, const QString &command, const QString &binding);
    static QString pathOf(const QString &id);
};
