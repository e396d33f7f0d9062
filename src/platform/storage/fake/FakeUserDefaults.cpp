/*
 * Keeps settings in a hash under a mutex and signals each write or removal, even one that changes
 * nothing.
 */
#include "platform/storage/fake/FakeUserDefaults.h"

std::optional<QString> FakeUserDefaults::string(const QString &key) const
{
    const QMutexLocker locker(&m_mutex);
    const auto value = m_values.constFind(key);
    return value == m_values.cend() ? std::nullopt : std::optional<QString>(*value);
}

void FakeUserDefaults::setString(const QString &key, const QString &value)
{
    {
        const QMutexLocker locker(&m_mutex);
        m_values.insert(key, value);
    }
    // Emitted after unlocking: a directly connected slot that reads the value would deadlock on
    // the non-recursive mutex.
    emit changed(key);
}

void FakeUserDefaults::remove(const QString &key)
{
    {
        const QMutexLocker locker(&m_mutex);
        m_values.remove(key);
    }
    emit changed(key);
}
