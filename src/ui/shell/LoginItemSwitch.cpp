#include "ui/shell/LoginItemSwitch.h"

#include "base/PlatformService.h"
#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"
#include "platform/desktop/LoginItem.h"

#include <exception>

LoginItemSwitch::LoginItemSwitch(QObject *parent) : QObject(parent) {}

void LoginItemSwitch::setOpenAtLogin(bool isOn)
{
    if (isOn == m_openAtLogin)
        return;
    m_openAtLogin = isOn;
    emit openAtLoginUpdated();
}

void LoginItemSwitch::sync()
{
    LoginItem *item = PlatformService<LoginItem>::get();
    setOpenAtLogin(item && item->status() == LoginItem::Status::enabled);
}

void LoginItemSwitch::openAtLoginChanged(bool isOn)
{
    setOpenAtLogin(isOn);
    LoginItem *item = PlatformService<LoginItem>::get();
    if (!item)
        return;
    try {
        if (!isOn)
            item->unregisterItem();
        else if (item->status() != LoginItem::Status::enabled)
            item->registerItem();
    } catch (const std::exception &error) {
        const QString verb = isOn ? QStringLiteral("enable") : QStringLiteral("disable");
        Log::report(QStringLiteral("Failed to ") + verb + QStringLiteral(" launch at login: ") + describeError(error),
                    loggerCategory, false);
    }
}
