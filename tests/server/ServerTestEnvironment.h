#pragma once

#include "AwaitTask.h"
#include "DevelopmentRoutes.h"
#include "diagnostics/DescribedError.h"
#include "LoopbackBackend.h"
#include "base/PlatformService.h"
#include "platform/reporting/fake/FakeAlertPresenter.h"
#include "platform/reporting/fake/FakeCrashReporter.h"
#include "platform/network/fake/FakeDirectUploader.h"
#include "platform/storage/fake/FakeKeychain.h"
#include "platform/workspace/fake/FakeUrlOpener.h"
#include "platform/storage/fake/FakeUserDefaults.h"
#include "platform/network/linux/QtNetworkSession.h"
#include "server/Authentication.h"
#include "settings/ServiceSettings.h"

#include <QtTest>

// What a server test runs against: the loopback backend with the development routes, the real
// network session, and fakes for the keychain, the settings and the rest of the desktop. The
// base address points at the backend and a token is stored.
struct ServerTestEnvironment
{
    ServerTestEnvironment()
        : routes(backend, {QString(), 4, 0, true})
    {
        if (!backend.listen())
            qFatal("cannot listen on loopback");
        defaults.setString(ServiceSettings::serverHostKey, backend.baseAddress());
        keychain.items().insert(Authentication::accessTokenKey, QStringLiteral("token-1"));
    }

    LoopbackBackend backend;
    DevelopmentRoutes routes;
    FakeUserDefaults defaults;
    FakeKeychain keychain;
    FakeUrlOpener urlOpener;
    FakeCrashReporter crashReporter;
    FakeDirectUploader directUploader;
    FakeAlertPresenter alertPresenter;
    QtNetworkSession session;

    PlatformService<UserDefaults>::Installation defaultsInstallation{&defaults};
    PlatformService<Keychain>::Installation keychainInstallation{&keychain};
    PlatformService<UrlOpener>::Installation urlOpenerInstallation{&urlOpener};
    PlatformService<CrashReporter>::Installation crashReporterInstallation{&crashReporter};
    PlatformService<DirectUploader>::Installation directUploaderInstallation{&directUploader};
    PlatformService<AlertPresenter>::Installation alertPresenterInstallation{&alertPresenter};
    PlatformService<NetworkSession>::Installation sessionInstallation{&session};
};

// The text of whatever the call throws, or an empty text when it returns.
template <typename Call>
QString thrownText(Call &&call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return describeError(error);
    }
    return QString();
}
