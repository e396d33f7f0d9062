/*
 * Stores strings by key through a QSettings that each call opens and destroys again, so the file
 * path is the object's only state.
 */
#include "platform/storage/linux/SettingsUserDefaults.h"

#include "BuildConfig.h"

#include <QSettings>

#include <memory>

namespace {

// QSettings objects are cheap and reentrant; one per call keeps every thread on its own.
std::unique_ptr<QSettings> settingsAt(const QString &filePath)
{
    // An empty path selects the user's native settings named after the application id; another
    // path is used as an INI file.
    if (filePath.isEmpty())
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QString::fromLatin1(BuildConfig::applicationId));
    return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

} // namespace

SettingsUserDefaults::SettingsUserDefaults() = default;

SettingsUserDefaults::SettingsUserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{
}

std::optional<QString> SettingsUserDefaults::string(const QString &key) const
{
    const QVariant value = settingsAt(m_filePath)->value(key);
    // An absent key reads as an invalid variant and becomes nullopt.
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

void SettingsUserDefaults::setString(const QString &key, const QString &value)
{
    // The temporary QSettings writes its pending change when it is destroyed at the end of this
    // statement.
    settingsAt(m_filePath)->setValue(key, value);
}

void SettingsUserDefaults::remove(const QString &key)
{
    settingsAt(m_filePath)->remove(key);
}
