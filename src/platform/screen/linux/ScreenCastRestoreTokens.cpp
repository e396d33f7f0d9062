/*
 * Stores portal restore tokens as strings in the application's QSettings, one entry per key, with
 * reads, writes and removals going through the same key mapping.
 */
#include "platform/screen/linux/ScreenCastRestoreTokens.h"

#include <QSettings>

namespace {

QString settingsKey(const QString &key)
{
    // Keys name applications by identifier, which may hold a slash.
    return QString::fromLatin1(ScreenCastRestoreTokens::group) + QLatin1Char('/') + QString(key).replace(QLatin1Char('/'), QLatin1Char('_'));
}

} // namespace

std::optional<QString> ScreenCastRestoreTokens::token(const QString &key) const
{
    const QString stored = QSettings().value(settingsKey(key)).toString();
    // A missing entry reads as an empty string, so both count as no token.
    if (stored.isEmpty())
        return std::nullopt;
    return stored;
}

void ScreenCastRestoreTokens::store(const QString &key, const QString &token)
{
    QSettings().setValue(settingsKey(key), token);
}

void ScreenCastRestoreTokens::drop(const QString &key)
{
    QSettings().remove(settingsKey(key));
}
