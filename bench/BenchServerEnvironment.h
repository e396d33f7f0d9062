#pragma once

#include "base/PlatformService.h"
#include "platform/storage/fake/FakeKeychain.h"
#include "platform/storage/fake/FakeUserDefaults.h"
#include "platform/network/linux/QtNetworkSession.h"
#include "server/Authentication.h"
#include "settings/ServiceSettings.h"

#include <QFile>
#include <QRegularExpression>

// The client side of a server benchmark: the real network session, a stored token and the base
// address of the server under test.
struct BenchServerEnvironment
{
    explicit BenchServerEnvironment(const QString &baseAddress)
    {
        defaults.setString(ServiceSettings::serverHostKey, baseAddress);
        keychain.items().insert(Authentication::accessTokenKey, QStringLiteral("bench-token"));
    }

    FakeUserDefaults defaults;
    FakeKeychain keychain;
    QtNetworkSession session;
    PlatformService<UserDefaults>::Installation defaultsInstallation{&defaults};
    PlatformService<Keychain>::Installation keychainInstallation{&keychain};
    PlatformService<NetworkSession>::Installation sessionInstallation{&session};
};

// Resident memory in bytes: now, and the peak since the last reset.
inline qint64 residentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    const QRegularExpression pattern(QString::fromLatin1(field) + QStringLiteral(":\\s+(\\d+) kB"));
    return pattern.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong() * 1024;
}

inline void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}
