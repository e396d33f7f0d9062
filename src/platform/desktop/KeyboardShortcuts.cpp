/*
 * Maps named shortcuts to key combinations and runs their handlers when the desktop reports a
 * release. The store holds what the user chose, while each registration remembers the combination
 * actually grabbed, and the two differ when the desktop refuses one. Changes are written to the
 * store first and then applied by regrab(), which reads them back. Refusals and grants that arrive
 * later adjust only the grabbed side and are announced with shortcutChanged, as changes to the
 * combination are.
 */
#include "platform/desktop/KeyboardShortcuts.h"

#include "base/PlatformService.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/storage/UserDefaults.h"

#include <QKeySequence>

#include <algorithm>

namespace {

// An empty stored text means the user removed the shortcut.
QString storedText(std::optional<QKeyCombination> combination)
{
    return combination ? QKeySequence(*combination).toString(QKeySequence::PortableText) : QString();
}

} // namespace

KeyboardShortcuts::KeyboardShortcuts(GlobalShortcuts &grabs, UserDefaults &store, QObject *parent)
    : QObject(parent), m_grabs(grabs), m_store(store)
{
    connect(&m_grabs, &GlobalShortcuts::released, this, &KeyboardShortcuts::dispatch);
    connect(&m_grabs, &GlobalShortcuts::refused, this, &KeyboardShortcuts::forget);
    connect(&m_grabs, &GlobalShortcuts::granted, this, &KeyboardShortcuts::take);
    connect(&m_grabs, &GlobalShortcuts::deliveryChanged, this, &KeyboardShortcuts::deliveryChanged);
}

KeyboardShortcuts &KeyboardShortcuts::shared()
{
    // Both services are looked up and dereferenced on the first call, so they must be available by
    // then.
    static KeyboardShortcuts instance(*PlatformService<GlobalShortcuts>::get(), *PlatformService<UserDefaults>::get());
    return instance;
}

void KeyboardShortcuts::onKeyUp(const KeyboardShortcutName &name, std::function<void()> handler)
{
    auto registration = m_registrations.find(name.rawValue);
    if (registration == m_registrations.end()) {
        // The first handler for a name triggers the grab; further ones only join the list.
        registration = m_registrations.insert(name.rawValue, Registration{name, std::nullopt, {}});
        regrab(*registration);
    }
    registration->handlers.append(std::move(handler));
}

std::optional<QKeyCombination> KeyboardShortcuts::shortcut(const KeyboardShortcutName &name) const
{
    // Three cases: no entry gives the default, an empty text gives no shortcut, and other text
    // gives its first key combination, since a QKeySequence can hold several.
    const std::optional<QString> stored = m_store.string(name.rawValue);
    if (!stored)
        return name.defaultShortcut;
    const QKeySequence sequence = QKeySequence::fromString(*stored, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return std::nullopt;
    return sequence[0];
}

void KeyboardShortcuts::setShortcut(const KeyboardShortcutName &name, std::optional<QKeyCombination> combination)
{
    // Must precede regrab(), which takes the wanted combination from the store.
    m_store.setString(name.rawValue, storedText(combination));
    if (auto registration = m_registrations.find(name.rawValue); registration != m_registrations.end())
        regrab(*registration);
    emit shortcutChanged(name.rawValue);
}

void KeyboardShortcuts::reset(const KeyboardShortcutName &name)
{
    // Removing the entry brings the default back, whereas storing an empty text would leave the
    // name without a shortcut.
    m_store.remove(name.rawValue);
    if (auto registration = m_registrations.find(name.rawValue); registration != m_registrations.end())
        regrab(*registration);
    emit shortcutChanged(name.rawValue);
}

bool KeyboardShortcuts::isAvailable(const KeyboardShortcutName &name) const
{
    const auto registration = m_registrations.constFind(name.rawValue);
    // No grab has been tried for an unregistered name, so there is no refusal to report. A
    // registered name without a shortcut counts as available too.
    if (registration == m_registrations.cend())
        return true;
    return !shortcut(name) || registration->grabbed.has_value();
}

void KeyboardShortcuts::trigger(const KeyboardShortcutName &name)
{
    const auto registration = m_registrations.constFind(name.rawValue);
    if (registration == m_registrations.cend())
        return;
    // A copy, because a handler may register more handlers and change the list during the loop.
    const QList<std::function<void()>> handlers = registration->handlers;
    for (const auto &handler : handlers)
        handler();
}

GlobalShortcuts::Delivery KeyboardShortcuts::delivery() const
{
    return m_grabs.delivery();
}

bool KeyboardShortcuts::canAddCommandBindings() const
{
    return m_grabs.canAddCommandBindings();
}

bool KeyboardShortcuts::addCommandBinding(const KeyboardShortcutName &name, const QString &command)
{
    const std::optional<QKeyCombination> combination = shortcut(name);
    return combination && m_grabs.addCommandBinding(name, command, *combination);
}

void KeyboardShortcuts::regrab(Registration &registration)
{
    const std::optional<QKeyCombination> wanted = shortcut(registration.name);
    // Already held, so the desktop isn't asked again. A removed shortcut goes on, to release the
    // old combination.
    if (wanted && wanted == registration.grabbed)
        return;
    if (registration.grabbed) {
        const QKeyCombination previous = *registration.grabbed;
        // Names may share a combination: if two hold Ctrl+K and one moves to Ctrl+J, Ctrl+K stays
        // grabbed for the other.
        const bool stillUsed = std::any_of(m_registrations.cbegin(), m_registrations.cend(), [&](const Registration &other) {
            return &other != &registration && other.grabbed == previous;
        });
        if (!stillUsed)
            m_grabs.ungrab(previous);
    }
    // A refused grab is logged by the platform; storing the combination again tries once more.
    registration.grabbed.reset();
    // After a refusal the field stays empty, which isAvailable() reports as false while the stored
    // choice remains.
    if (wanted && m_grabs.grab(*wanted, registration.name))
        registration.grabbed = wanted;
}

void KeyboardShortcuts::dispatch(QKeyCombination combination)
{
    // Handlers may register further names; iterate over a copy.
    QList<std::function<void()>> handlers;
    // Every name holding the combination contributes its handlers, so one key-up can serve several
    // names.
    for (const Registration &registration : std::as_const(m_registrations)) {
        if (registration.grabbed == combination)
            handlers.append(registration.handlers);
    }
    for (const auto &handler : handlers)
        handler();
}

// The desktop took back a combination it had accepted: the names waiting for it are unavailable.
void KeyboardShortcuts::forget(QKeyCombination combination)
{
    for (Registration &registration : m_registrations) {
        if (registration.grabbed != combination)
            continue;
        // Only the grab is forgotten; the stored combination stays, so take() can match it if the
        // desktop grants it later.
        registration.grabbed.reset();
        emit shortcutChanged(registration.name.rawValue);
    }
}

void KeyboardShortcuts::take(QKeyCombination combination)
{
    for (Registration &registration : m_registrations) {
        // Skips names that already hold a grab and those whose shortcut has changed since the
        // request, so a late grant can't revive an old choice.
        if (registration.grabbed || shortcut(registration.name) != combination)
            continue;
        registration.grabbed = combination;
        emit shortcutChanged(registration.name.rawValue);
    }
}
