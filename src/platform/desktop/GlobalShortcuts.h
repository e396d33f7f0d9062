#pragma once

#include "platform/desktop/KeyboardShortcutName.h"

#include <QKeyCombination>
#include <QObject>

// Desktop-wide key combinations, delivered to this application whichever window has the keyboard.
// Lives on the GUI thread; its signals arrive there.
class GlobalShortcuts : public QObject
{
    Q_OBJECT

public:
    // How the desktop's keys reach this application.
    enum class Delivery {
        // Held here: released() follows each key-up of a held combination.
        keys,
        // The desktop holds no keys for this application: the user binds each shortcut's command
        // in the desktop's keyboard settings, and a start with it is forwarded to the running one.
        commands,
    };

    using QObject::QObject;

    // Takes `combination` for the shortcut `name` (desktops that bind by name show its description),
    // whatever lock keys (Caps Lock, Num Lock) are on. False when the desktop refuses it at once
    // (another program holds it, or the key does not exist); a desktop that answers later announces
    // a refusal with refused(). Refusals are logged with the combination.
    virtual bool grab(QKeyCombination combination, const KeyboardShortcutName &name) = 0;
    // Gives the combination back; one that is not held is ignored.
    virtual void ungrab(QKeyCombination combination) = 0;
    virtual Delivery delivery() const { return Delivery::keys; }
    // Whether this application may add a shortcut's command to the desktop's keyboard settings
    // itself (GNOME's custom keyboard shortcuts), when the user asks for it.
    virtual bool canAddCommandBindings() const { return false; }
    // Binds `command` to `combination` in the desktop's settings under the shortcut's name, replacing
    // what this application added for it before. False when the desktop did not take it.
    virtual bool addCommandBinding(const KeyboardShortcutName &name, const QString &command, QKeyCombination combination)
    {
        Q_UNUSED(name);
        Q_UNUSED(command);
        Q_UNUSED(combination);
        return false;
    }

signals:
    // The combination's key went up after it was pressed with the combination's modifiers; a key held
    // down (auto-repeat) yields one release.
    void released(QKeyCombination combination);
    // A grab that grab() accepted was refused by the desktop afterwards.
    void refused(QKeyCombination combination);
    // The desktop gave a refused grab its keys after all (the user assigned them in its settings).
    void granted(QKeyCombination combination);
    // delivery() changed: the desktop turned out to hold no keys for this application.
    void deliveryChanged();
};
