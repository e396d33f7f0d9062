#include "ui/shell/ServerHostSetting.h"

#include "base/PlatformService.h"
#include "platform/storage/UserDefaults.h"
#include "settings/ServiceSettings.h"

#include <optional>

namespace {

// One notifier for all instances: a switch in the settings window updates the menu's note.
class ServerHostNotifier : public QObject
{
    Q_OBJECT

public:
    static ServerHostNotifier &shared()
    {
        static ServerHostNotifier notifier;
        return notifier;
    }

signals:
    void changed();
};

std::optional<QString> storedHost()
{
    const UserDefaults *defaults = PlatformService<UserDefaults>::get();
    return defaults ? defaults->string(ServiceSettings::serverHostKey) : std::nullopt;
}

} // namespace

ServerHostSetting::ServerHostSetting(QObject *parent) : QObject(parent)
{
    connect(&ServerHostNotifier::shared(), &ServerHostNotifier::changed, this, &ServerHostSetting::changed);
}

bool ServerHostSetting::isSet() const
{
    return storedHost().has_value();
}

QString ServerHostSetting::host() const
{
    return storedHost().value_or(QString());
}

QString ServerHostSetting::noteText() const
{
    const std::optional<QString> host = storedHost();
    return host ? tr("API host is set to %1").arg(*host) : QString();
}

bool ServerHostSetting::localhostApiEnabled() const
{
    return storedHost() == localDevelopmentServerAddress;
}

void ServerHostSetting::setLocalhostApiEnabled(bool enabled)
{
    UserDefaults *defaults = PlatformService<UserDefaults>::get();
    if (!defaults)
        return;
    if (enabled)
        defaults->setString(ServiceSettings::serverHostKey, localDevelopmentServerAddress);
    else
        defaults->remove(ServiceSettings::serverHostKey);
    emit ServerHostNotifier::shared().changed();
}

#include "ServerHostSetting.moc"
