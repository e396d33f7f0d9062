#pragma once

#include "platform/storage/UserDefaults.h"

#include <QString>

// User defaults in QSettings, one file named after the application id.
class SettingsUserDefaults final : public UserDefaults
{
public:
    SettingsUserDefaults();
    // A settings file of its own, for tests.
    explicit SettingsUserDefaults(QString filePath);

    std::optional<QString> string(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QString m_filePath;
};
