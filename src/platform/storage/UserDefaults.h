#pragma once

#include <QString>

#include <optional>

// The user's persistent settings, texts by key. Safe to use from any thread.
class UserDefaults
{
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<QString> string(const QString &key) const = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};
