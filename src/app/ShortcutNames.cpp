#include "app/ShortcutNames.h"

#include "app/AppState.h"
#include "platform/desktop/KeyboardShortcuts.h"

const KeyboardShortcutName &ShortcutNames::toggleChat()
{
    static const KeyboardShortcutName name{AppState::toggleChatShortcutName, QKeyCombination(Qt::AltModifier, Qt::Key_Space)};
    return name;
}

const KeyboardShortcutName &ShortcutNames::startRecording()
{
    static const KeyboardShortcutName name{AppState::startRecordingShortcutName,
                                           QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Space)};
    return name;
}

void ShortcutNames::registerHandlers(KeyboardShortcuts &shortcuts, AppState &state)
{
    shortcuts.onKeyUp(toggleChat(), [&state] { state.requestToggleChat(); });
    shortcuts.onKeyUp(startRecording(), [&state] { state.requestToggleRecording(); });
}
