#pragma once

#include "platform/desktop/GlobalShortcuts.h"

// A desktop that binds keys to commands only (GNOME before its shortcuts portal): nothing is held
// here, every combination is accepted, and the user binds each shortcut's command in the desktop's
// keyboard settings.
class CommandGlobalShortcuts final : public GlobalShortcuts
{
    Q_OBJECT

public:
    using GlobalShortcuts::GlobalShortcuts;

    bool grab(QKeyCombination, const KeyboardShortcutName &) override { return true; }
    void ungrab(QKeyCombination) override {}
    Delivery delivery() const override { return Delivery::commands; }
    bool canAddCommandBindings() const override;
    bool addCommandBinding(const KeyboardShortcutName &name, const QString &command, QKeyCombination combination) override;
};
