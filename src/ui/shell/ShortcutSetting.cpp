/*
 * Joins a shortcut recorder in QML to the shared KeyboardShortcuts store. The object itself holds
 * only a name; the getters ask the store afresh at each read, and the store's signals come back as
 * changed(). Where no GlobalShortcuts service is installed, the getters return neutral values and
 * the changing calls do nothing.
 */
#include "ui/shell/ShortcutSetting.h"

#include "app/ShortcutNames.h"
#include "base/PlatformService.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/KeyboardShortcuts.h"

#include <QKeySequence>

#include <optional>

namespace {

std::optional<KeyboardShortcutName> shortcutName(const QString &rawValue)
{
    for (const KeyboardShortcutName &name : {ShortcutNames::toggleChat(), ShortcutNames::startRecording()}) {
        if (name.rawValue == rawValue)
            return name;
    }
    return std::nullopt;
}

KeyboardShortcuts *shortcuts()
{
    // Asks for the service first, so KeyboardShortcuts::shared() is not touched where none is
    // installed.
    return PlatformService<GlobalShortcuts>::get() ? &KeyboardShortcuts::shared() : nullptr;
}

bool isModifierKey(int key)
{
    // Key 0 and Key_unknown are turned away with the modifiers, so a press that Qt could not name
    // is not stored.
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R || key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == 0 ||
           key == Qt::Key_unknown;
}

} // namespace

ShortcutSetting::ShortcutSetting(QObject *parent) : QObject(parent)
{
    if (KeyboardShortcuts *all = shortcuts()) {
        connect(all, &KeyboardShortcuts::shortcutChanged, this, [this](const QString &rawValue) {
            if (rawValue == m_name)
                emit changed();
        });
        // Delivery bears on commands() and canAddToDesktop() whatever the name is, so it is passed
        // on unfiltered.
        connect(all, &KeyboardShortcuts::deliveryChanged, this, &ShortcutSetting::changed);
    }
}

void ShortcutSetting::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

QString ShortcutSetting::text() const
{
    const std::optional<KeyboardShortcutName> name = shortcutName(m_name);
    KeyboardShortcuts *all = shortcuts();
    if (!name || !all)
        return QString();
    const std::optional<QKeyCombination> combination = all->shortcut(*name);
    return combination ? QKeySequence(*combination).toString(QKeySequence::NativeText) : QString();
}

bool ShortcutSetting::isAvailable() const
{
    const std::optional<KeyboardShortcutName> name = shortcutName(m_name);
    KeyboardShortcuts *all = shortcuts();
    // An unknown name or a missing service reads as available, so no conflict is reported for a
    // shortcut that cannot be looked up.
    return !name || !all || all->isAvailable(*name);
}

bool ShortcutSetting::record(int key, int modifiers)
{
    const std::optional<KeyboardShortcutName> name = shortcutName(m_name);
    KeyboardShortcuts *all = shortcuts();
    if (!name || !all || isModifierKey(key))
        return false;
    // Drops the other modifier bits, such as the keypad's: Ctrl with the keypad's 5 is stored as
    // Ctrl+5.
    const auto keyboardModifiers =
        Qt::KeyboardModifiers(modifiers) & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    all->setShortcut(*name, QKeyCombination(keyboardModifiers, Qt::Key(key)));
    return true;
}

void ShortcutSetting::clear()
{
    const std::optional<KeyboardShortcutName> name = shortcutName(m_name);
    if (KeyboardShortcuts *all = shortcuts(); name && all)
        all->setShortcut(*name, std::nullopt);
}

QString ShortcutSetting::commands() const
{
    KeyboardShortcuts *all = shortcuts();
    if (!all || all->delivery() != GlobalShortcuts::Delivery::commands)
        return QString();
    QStringList lines;
    for (const KeyboardShortcutName *name : {&ShortcutNames::toggleChat(), &ShortcutNames::startRecording()})
        lines.append(name->description + QStringLiteral(": ") + ShortcutNames::command(*name));
    return lines.join(u'\n');
}

bool ShortcutSetting::canAddToDesktop() const
{
    KeyboardShortcuts *all = shortcuts();
    return all && all->delivery() == GlobalShortcuts::Delivery::commands && all->canAddCommandBindings();
}

bool ShortcutSetting::addToDesktop()
{
    KeyboardShortcuts *all = shortcuts();
    if (!canAddToDesktop())
        return false;
    bool added = true;
    // The call stands before "&& added", so a failure with the first shortcut does not keep the
    // second from being tried; the result is true only when both succeed.
    for (const KeyboardShortcutName *name : {&ShortcutNames::toggleChat(), &ShortcutNames::startRecording()})
        added = all->addCommandBinding(*name, ShortcutNames::command(*name)) && added;
    return added;
}
