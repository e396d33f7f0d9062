/*
 * Serves keychain calls from a hash without ever suspending, and fails them according to two
 * switches. As these are coroutines, an error reaches the caller when it awaits the task.
 */
#include "platform/storage/fake/FakeKeychain.h"

#include "diagnostics/TextError.h"

QCoro::Task<std::optional<QString>> FakeKeychain::readString(QString key)
{
    if (!m_available)
        throw TextError(QStringLiteral("Could not read ") + key + QStringLiteral(" from the keychain: no keychain"));
    // Checked separately so that a stored empty text is not taken for a missing item.
    if (!m_items.contains(key))
        co_return std::nullopt;
    co_return m_items.value(key);
}

QCoro::Task<void> FakeKeychain::writeString(QString key, QString value)
{
    if (!m_available)
        throw TextError(QStringLiteral("Could not store ") + key + QStringLiteral(" in the keychain: no keychain"));
    m_items.insert(key, value);
    co_return;
}

QCoro::Task<void> FakeKeychain::remove(QString key)
{
    if (!m_available || m_removalFails)
        throw TextError(QStringLiteral("Could not remove ") + key + QStringLiteral(" from the keychain: no keychain"));
    m_items.remove(key);
    co_return;
}
