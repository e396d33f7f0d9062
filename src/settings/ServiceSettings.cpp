/*
 * Each getter pairs its own key with a constant from the build, and one shared helper picks
 * between them.
 */
#include "settings/ServiceSettings.h"

#include "BuildConfig.h"
#include "base/PlatformService.h"
#include "platform/storage/UserDefaults.h"

namespace {

QString valueOr(const QString &key, const char *fallback)
{
    if (const UserDefaults *defaults = PlatformService<UserDefaults>::get()) {
        // A stored empty string counts as set and hides the fallback, which serves only when the
        // key has no value or there is no defaults service.
        if (const std::optional<QString> value = defaults->string(key))
            return *value;
    }
    return QString::fromUtf8(fallback);
}

} // namespace

QString ServiceSettings::serverHost()
{
    return valueOr(serverHostKey, BuildConfig::defaultServerHost);
}

QString ServiceSettings::apiKey()
{
    return valueOr(apiKeyKey, BuildConfig::defaultApiKey);
}

QString ServiceSettings::crashReportDsn()
{
    return valueOr(crashReportDsnKey, BuildConfig::defaultCrashReportDsn);
}

QString ServiceSettings::appcastUrl()
{
    return valueOr(appcastUrlKey, BuildConfig::defaultAppcastUrl);
}
