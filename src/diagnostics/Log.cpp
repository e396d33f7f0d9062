#include "diagnostics/Log.h"

#include "BuildConfig.h"
#include "diagnostics/AlertManager.h"
#include "diagnostics/CrashReporter.h"
#include "base/PlatformService.h"

#include <QLoggingCategory>

namespace {

QByteArray categoryName(const QString &category)
{
    return QByteArray(BuildConfig::applicationId) + '.' + category.toUtf8();
}

} // namespace

void Log::write(const QString &message, const QString &category, Level level)
{
    // A category handle per call, as the categories are the callers' and not known up front;
    // the registry applies the logging rules to it on construction. Debug entries carry request
    // bodies, so they are written only when a rule (QT_LOGGING_RULES) asks for them.
    const QByteArray name = categoryName(category);
    const QLoggingCategory handle(name.constData(), QtInfoMsg);
    const QMessageLogger logger(nullptr, 0, nullptr, handle.categoryName());

    switch (level) {
    case Level::Error:
        if (handle.isCriticalEnabled())
            logger.critical("%s", qUtf8Printable(message));
        break;
    case Level::Info:
        if (handle.isInfoEnabled())
            logger.info("%s", qUtf8Printable(message));
        break;
    case Level::Debug:
        if (handle.isDebugEnabled())
            logger.debug("%s", qUtf8Printable(message));
        break;
    }
}

void Log::error(const QString &message, const QString &category)
{
    write(message, category, Level::Error);
}

void Log::info(const QString &message, const QString &category)
{
    write(message, category, Level::Info);
}

void Log::debug(const QString &message, const QString &category)
{
    write(message, category, Level::Debug);
}

bool Log::isDebugEnabled(const QString &category)
{
    const QByteArray name = categoryName(category);
    return QLoggingCategory(name.constData(), QtInfoMsg).isDebugEnabled();
}

void Log::report(const QString &message, const QString &category, bool showAlert)
{
    if (CrashReporter *reporter = PlatformService<CrashReporter>::get())
        reporter->captureMessage(message);
    write(message, category, Level::Error);
    if (showAlert)
        AlertManager::shared().showAlert(message);
}
