#pragma once

#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/KeyboardShortcutName.h"

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class UserDefaults;

// The application's global shortcuts by name. Each name has a combination: the one the user
// recorded (kept in the user defaults under the name's raw value), else its default. Handlers run
// on the GUI thread when the combination is released. Used from the GUI thread.
class KeyboardShortcuts : public QObject
{
    Q_OBJECT

public:
    KeyboardShortcuts(GlobalShortcuts &grabs, UserDefaults &store, QObject *parent = nullptr);

    // The instance over the installed platform services, made on first use.
    static KeyboardShortcuts &shared();

    // Calls `handler` on every key-up of the name's combination, for the life of this object. The
    // first handler of a name grabs its combination.
    void onKeyUp(const KeyboardShortcutName &name, std::function<void()> handler);
    // The name's current combination; nothing when the user removed it.
    std::optional<QKeyCombination> shortcut(const KeyboardShortcutName &name) const;
    // Stores the user's combination for `name` (nothing removes it) and moves the grab to it.
    void setShortcut(const KeyboardShortcutName &name, std::optional<QKeyCombination> combination);
    // Forgets the user's combination: the default holds again.
    void reset(const KeyboardShortcutName &name);
    // False when the name's handlers wait for a combination that the desktop refused (another
    // program holds it); true otherwise, also for a name without handlers or combination.
    bool isAvailable(const KeyboardShortcutName &name) const;
    // Runs the name's handlers as its key-up does: the shortcut's command, handed over by a later start.
    void trigger(const KeyboardShortcutName &name);
    // Whether the desktop delivers the keys, or the user binds the shortcuts' commands there.
    GlobalShortcuts::Delivery delivery() const;
    // Whether the name's command can be added to the desktop's keyboard settings from here.
    bool canAddCommandBindings() const;
    // Binds `command` to the name's current combination in the desktop's settings; false when the
    // name has no combination or the desktop did not take it.
    bool addCommandBinding(const KeyboardShortcutName &name, const QString &command);

signals:
    void shortcutChanged(const QString &rawValue);
    void deliveryChanged();

private:
    struct Registration
    {
        KeyboardShortcutName name;
        std::optional<QKeyCombination> grabbed;
        QList<std::function<void()>> handlers;
    };

    void regrab(Registration &registration);
    void dispatch(QKeyCombination combination);
    void forget(QKeyCombination combination);
    void take(QKeyCombination combination);

    GlobalShortcuts &m_grabs;
    UserDefaults &m_store;
    QHash<QString, Registration> m_registrations;
};
