#pragma once

#include "platform/desktop/KeyboardShortcutName.h"

class AppState;
class KeyboardShortcuts;

// The application's two global shortcuts: the chat toggle (Alt+Space) and the recording toggle
// (Alt+Shift+Space). Their raw values are also where the user's combinations are kept.
class ShortcutNames
{
public:
    ShortcutNames() = delete;

    static const KeyboardShortcutName &toggleChat();
    static const KeyboardShortcutName &startRecording();

    // Bumps the state's counters on each key-up of the two names, for the life of the process.
    static void registerHandlers(KeyboardShortcuts &shortcuts, AppState &state);
};
