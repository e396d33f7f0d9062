#pragma once

#include "platform/storage/UserDefaults.h"

#include <QHash>
#include <QMutex>

// In-memory user defaults, from any thread.
class FakeUserDefaults final : public UserDefaults
{
public:
    std::optional<QString> string(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;
};
