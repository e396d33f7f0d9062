/*
 * Defines two global key combinations, subscribes to their key-up events and translates each to a
 * command-line option and back. The reverse lookup compares against the forward mapping instead of
 * keeping a table of its own, so the two directions agree by construction. Filtering a whole
 * argument list goes through that same lookup.
 */
#include "app/ShortcutNames.h"

#include "app/AppState.h"
#include "platform/desktop/KeyboardShortcuts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

const KeyboardShortcutName &ShortcutNames::toggleChat()
{
    static const KeyboardShortcutName name{AppState::toggleChatShortcutName, QKeyCombination(Qt::AltModifier, Qt::Key_Space),
                                           QStringLiteral("Toggle chat")};
    return name;
}

const KeyboardShortcutName &ShortcutNames::startRecording()
{
    static const KeyboardShortcutName name{AppState::startRecordingShortcutName,
                                           QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Space),
                                           QStringLiteral("Start or stop recording")};
    return name;
}

void ShortcutNames::registerHandlers(KeyboardShortcuts &shortcuts, AppState &state)
{
    // The handlers keep a reference to the state, so it must outlive their registration.
    shortcuts.onKeyUp(toggleChat(), [&state] { state.requestToggleChat(); });
    shortcuts.onKeyUp(startRecording(), [&state] { state.requestToggleRecording(); });
}

QString ShortcutNames::commandOption(const KeyboardShortcutName &name)
{
    // Any name other than startRecording() falls to the chat option, so a third shortcut needs its
    // own case here as well as a place in the list that forCommandOption() searches.
    return name == startRecording() ? QStringLiteral("--toggle-recording") : QStringLiteral("--toggle-chat");
}

QString ShortcutNames::command(const KeyboardShortcutName &name)
{
    // By name when PATH finds this program, else by its full path.
    const QString path = QCoreApplication::applicationFilePath();
    const QString program = QFileInfo(path).fileName();
    // Comparing canonical paths lets a symbolic link in PATH count as this program, while a
    // different program with the same file name does not.
    const bool onPath = !program.isEmpty() && QFileInfo(QStandardPaths::findExecutable(program)).canonicalFilePath() == QFileInfo(path).canonicalFilePath();
    return (onPath ? program : path) + u' ' + commandOption(name);
}

std::optional<KeyboardShortcutName> ShortcutNames::forCommandOption(const QString &option)
{
    for (const KeyboardShortcutName *name : {&toggleChat(), &startRecording()}) {
        if (option == commandOption(*name))
            return *name;
    }
    return std::nullopt;
}

QStringList ShortcutNames::commandOptionsIn(const QStringList &arguments)
{
    QStringList options;
    for (const QString &argument : arguments) {
        if (forCommandOption(argument))
            options.append(argument);
    }
    return options;
}
