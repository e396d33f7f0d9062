#include "LinuxPlatformServices.h"

#include "BuildConfig.h"
#include "base/PlatformService.h"
#include "diagnostics/AlertPresenter.h"
#include "diagnostics/CrashReporter.h"
#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/accessibility/linux/AtspiShareableContent.h"
#include "platform/accessibility/linux/AtspiWorkspace.h"
#include "platform/audio/linux/PulseCaptureDeviceAuthorization.h"
#include "platform/audio/linux/PulseSystemAudioSource.h"
#include "platform/desktop/linux/AppcastUpdater.h"
#include "platform/desktop/linux/DBusNotifications.h"
#include "platform/desktop/linux/DesktopPermissions.h"
#include "platform/desktop/linux/DesktopSession.h"
#include "platform/desktop/linux/DesktopSettingsPanes.h"
#include "platform/desktop/linux/FileDialogSavePanel.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/linux/GlobalShortcutsChoice.h"
#include "platform/desktop/linux/SystemClipboard.h"
#include "platform/desktop/linux/TrayStatusItem.h"
#include "platform/desktop/linux/XdgAutostartLoginItem.h"
#include "platform/mediafiles/linux/LinuxMediaFactory.h"
#include "platform/network/linux/ChunkedDirectUploader.h"
#include "platform/network/linux/QtNetworkSession.h"
#include "platform/reporting/linux/DsnCrashReporter.h"
#include "platform/reporting/linux/MessageBoxAlertPresenter.h"
#include "platform/screen/linux/DialogContentSharingPicker.h"
#include "platform/screen/linux/PortalCaptureStream.h"
#include "platform/screen/linux/PortalContentSharingPicker.h"
#include "platform/screen/linux/PortalScreenshotManager.h"
#include "platform/screen/linux/ScreenCastShareableContent.h"
#include "platform/screen/linux/ScreenCastSources.h"
#include "platform/screen/linux/X11CaptureStream.h"
#include "platform/screen/linux/X11ScreenshotManager.h"
#include "platform/screen/linux/X11ShareableContent.h"
#include "platform/speech/linux/PocketSphinxRecognizerBackend.h"
#include "platform/storage/linux/SecretServiceKeychain.h"
#include "platform/storage/linux/SettingsUserDefaults.h"
#include "platform/workspace/MergedWorkspace.h"
#include "platform/workspace/linux/DesktopEntryApplicationIcons.h"
#include "platform/workspace/linux/DesktopUrlOpener.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "settings/ServiceSettings.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <memory>

template <typename Interface, typename Implementation>
struct Installed
{
    template <typename... Arguments>
    explicit Installed(Arguments &&...arguments) : implementation(std::forward<Arguments>(arguments)...)
    {
    }

    Implementation implementation;
    typename PlatformService<Interface>::Installation installation{&implementation};
};

// An implementation chosen at start-up among several for the session (X11 or Wayland).
template <typename Interface>
struct InstalledChoice
{
    explicit InstalledChoice(std::unique_ptr<Interface> chosen) : implementation(std::move(chosen)) {}

    std::unique_ptr<Interface> implementation;
    typename PlatformService<Interface>::Installation installation{implementation.get()};
};

namespace {

// The windows come from X11 where an X display runs (XWayland's too); on Wayland the accessibility
// bus adds every application's frames and the desktop portals decide screen-capture access.
std::unique_ptr<ShareableContent> makeShareableContent(X11ShareableContent &x11Windows)
{
    const DesktopSession &session = DesktopSession::current();
    if (!session.isWayland())
        return std::make_unique<AtspiShareableContent>(&x11Windows, false);
    return std::make_unique<ScreenCastShareableContent>(
        std::make_unique<AtspiShareableContent>(session.hasX11() ? &x11Windows : nullptr, true));
}

std::unique_ptr<CaptureStreamFactory> makeCaptureStreams(ScreenCastSources &sources)
{
    auto systemAudio = [] { return std::make_unique<PulseSystemAudioSource>(); };
    if (DesktopSession::current().isWayland())
        return std::make_unique<PortalCaptureStreamFactory>(sources, systemAudio);
    return std::make_unique<X11CaptureStreamFactory>(systemAudio);
}

std::unique_ptr<ScreenshotManager> makeScreenshots(ScreenCastSources &sources)
{
    if (DesktopSession::current().isWayland())
        return std::make_unique<PortalScreenshotManager>(sources);
    return std::make_unique<X11ScreenshotManager>();
}

std::unique_ptr<ContentSharingPicker> makePicker(ShareableContent &content, ScreenCastSources &sources)
{
    if (DesktopSession::current().isWayland())
        return std::make_unique<PortalContentSharingPicker>(sources);
    return std::make_unique<DialogContentSharingPicker>(content, &X11ScreenshotManager::thumbnail);
}

// On Wayland the accessibility bus sees every application's frames; XWayland's windows come from
// X11 as well where it runs.
std::unique_ptr<Workspace> makeWorkspace(const DesktopSession &session)
{
    if (!session.isWayland() && session.hasX11())
        return std::make_unique<X11Workspace>();
    return std::make_unique<MergedWorkspace>(std::make_unique<AtspiWorkspace>(),
                                             session.hasX11() ? std::make_unique<X11Workspace>() : nullptr);
}

} // namespace

// Declared in the order of their dependencies: later ones use earlier ones while they are made.
struct LinuxPlatformServices::Implementations
{
    Installed<UserDefaults, SettingsUserDefaults> userDefaults;
    Installed<Keychain, SecretServiceKeychain> keychain;
    Installed<AlertPresenter, MessageBoxAlertPresenter> alerts;
    Installed<CrashReporter, DsnCrashReporter> crashReporter{
        DsnCrashReporter::Options{ServiceSettings::crashReportDsn(), DsnCrashReporter::defaultReportDirectory(), true}};
    Installed<NetworkSession, QtNetworkSession> network;
    Installed<DirectUploader, ChunkedDirectUploader> uploader{network.implementation.manager()};
    Installed<UrlOpener, DesktopUrlOpener> urlOpener;
    X11ShareableContent x11Windows;
    InstalledChoice<ShareableContent> shareableContent{makeShareableContent(x11Windows)};
    ScreenCastSources screenCastSources;
    InstalledChoice<CaptureStreamFactory> captureStreams{makeCaptureStreams(screenCastSources)};
    InstalledChoice<ScreenshotManager> screenshots{makeScreenshots(screenCastSources)};
    InstalledChoice<ContentSharingPicker> picker{makePicker(*shareableContent.implementation, screenCastSources)};
    Installed<MediaFactory, LinuxMediaFactory> media;
    Installed<CaptureDeviceAuthorization, PulseCaptureDeviceAuthorization> audioAuthorization;
    InstalledChoice<Workspace> workspace{makeWorkspace(DesktopSession::current())};
    Installed<ApplicationIcons, DesktopEntryApplicationIcons> applicationIcons;
    Installed<Accessibility, AtspiAccessibility> accessibility;
    Installed<SpeechRecognizerBackend, PocketSphinxRecognizerBackend> speech;
    Installed<StatusItem, TrayStatusItem> statusItem;
    InstalledChoice<GlobalShortcuts> globalShortcuts{GlobalShortcutsChoice::make(DesktopSession::current(), QDBusConnection::sessionBus())};
    Installed<LoginItem, XdgAutostartLoginItem> loginItem{QString::fromLatin1(BuildConfig::applicationId),
                                                         QCoreApplication::applicationFilePath()};
    Installed<Notifications, DBusNotifications> notifications{QStringLiteral("Corvane")};
    Installed<SavePanel, FileDialogSavePanel> savePanel;
    Installed<Clipboard, SystemClipboard> clipboard;
    Installed<Permissions, DesktopPermissions> permissions;
    Installed<SettingsPanes, DesktopSettingsPanes> settingsPanes;
    Installed<Updater, AppcastUpdater> updater{network.implementation.manager(), QUrl(ServiceSettings::appcastUrl()),
                                               QString::fromLatin1(BuildConfig::version)};
};

LinuxPlatformServices::LinuxPlatformServices() : m_implementations(std::make_unique<Implementations>()) {}

LinuxPlatformServices::~LinuxPlatformServices() = default;

void LinuxPlatformServices::chooseViewPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    // On XWayland the floating panels are placed where asked and stay on top; on Wayland itself
    // the compositor places them and lets them fall behind other windows.
    const DesktopSession session = DesktopSession::current();
    if (session.isWayland())
        qputenv("QT_QPA_PLATFORM", session.hasX11() ? "xcb" : "wayland");
}
