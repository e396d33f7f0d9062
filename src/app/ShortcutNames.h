#pragma once

#include "platform/desktop/KeyboardShortcutName.h"

#include <QString>
#include <QStringList>

#include <optional>

class AppState;
class KeyboardShortcuts;

// The application's two global shortcuts: the chat toggle (Alt+Space) and the recording toggle
// (Alt+Shift+Space). Their raw values are also where the user's combinations are kept. Each is
// also a command-line option (--toggle-chat, --toggle-recording) that a later start hands to the
// running one, for desktops that bind keys to commands only.
class ShortcutNames
{
public:
    ShortcutNames() = delete;

    static const KeyboardShortcutName &toggleChat();
    static const KeyboardShortcutName &startRecording();

    // Bumps the state's counters on each key-up of the two names, for the life of the process.
    static void registerHandlers(KeyboardShortcuts &shortcuts, AppState &state);

    // The option that stands for the shortcut (for toggleChat "--toggle-chat").
    static QString commandOption(const KeyboardShortcutName &name);
    // The command a desktop runs for the shortcut: this program with its option.
    static QString command(const KeyboardShortcutName &name);
    // The shortcut that a command-line option stands for; nothing for any other argument.
    static std::optional<KeyboardShortcutName> forCommandOption(const QString &option);
    // The arguments that are shortcut options, in their order.
    static QStringList commandOptionsIn(const QStringList &arguments);
};
