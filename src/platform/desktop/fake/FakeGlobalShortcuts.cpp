#include "platform/desktop/fake/FakeGlobalShortcuts.h"

bool FakeGlobalShortcuts::grab(QKeyCombination combination, const KeyboardShortcutName &)
{
    if (m_refused.contains(combination))
        return false;
    if (!m_grabbed.contains(combination))
        m_grabbed.append(combination);
    return true;
}

void FakeGlobalShortcuts::ungrab(QKeyCombination combination)
{
    m_grabbed.removeAll(combination);
}

void FakeGlobalShortcuts::release(QKeyCombination combination)
{
    if (m_grabbed.contains(combination))
        emit released(combination);
}

void FakeGlobalShortcuts::refuseLater(QKeyCombination combination)
{
    if (m_grabbed.removeAll(combination) > 0)
        emit refused(combination);
}

bool FakeGlobalShortcuts::addCommandBinding(const KeyboardShortcutName &name, const QString &command, QKeyCombination combination)
{
    if (!m_canAddCommandBindings)
        return false;
    m_commandBindings.append({name.rawValue, command, combination});
    return true;
}
