#include "platform/media/RecordingScratchFolder.h"

#include "BuildConfig.h"

#include <QDir>

QString recordingScratchFolder()
{
    QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    // XDG base directories must be absolute; a relative one is ignored.
    if (!QDir::isAbsolutePath(cacheHome))
        cacheHome = QDir::home().filePath(QStringLiteral(".cache"));
    const QString folder = QDir(cacheHome).filePath(QLatin1String(BuildConfig::applicationId) + QStringLiteral("/recordings"));
    if (!QDir().mkpath(folder))
        return QDir::tempPath();
    return folder;
}
