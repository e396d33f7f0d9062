#include "ui/shell/PermissionsController.h"

#include "app/PermissionHelpers.h"
#include "base/PlatformService.h"
#include "diagnostics/AlertPresenter.h"
#include "platform/audio/CaptureDeviceAuthorization.h"
#include "platform/desktop/Permissions.h"
#include "platform/desktop/SettingsPanes.h"
#include "platform/speech/SpeechRecognizerBackend.h"

#include <QTimer>

#include <functional>
#include <optional>

namespace {

const QString openSettingsButton = QStringLiteral("Open System Settings");

struct SettingsAlert
{
    AlertContent content;
    std::optional<SettingsPanes::Pane> pane;
};

SettingsAlert screenCaptureAlert()
{
    return {{QStringLiteral("Corvane requires permission to capture screen contents"),
             QStringLiteral("Corvane records the screen of an X11 session, or of a Wayland session through the "
                            "desktop's screen-sharing portal, which asks you each time what to share. Install the "
                            "portal of your desktop (xdg-desktop-portal), or choose an X11 (Xorg) session at the "
                            "login screen, and start Corvane again."),
             {QStringLiteral("OK")}, AlertContent::Style::Informational},
            std::nullopt};
}

SettingsAlert accessibilityAlert()
{
    return {{QStringLiteral("Corvane requires your permission to use Accessibility APIs"),
             QStringLiteral("Turn on assistive technologies in the accessibility settings of your desktop when they "
                            "appear, then press Allow again."),
             {openSettingsButton}, AlertContent::Style::Informational},
            SettingsPanes::Pane::accessibility};
}

SettingsAlert microphoneAlert()
{
    return {{QStringLiteral("Corvane requires your permission to talk to the assistant"),
             QStringLiteral("Connect a microphone, or choose an input device that is not muted, in the sound "
                            "settings of your desktop when they appear."),
             {openSettingsButton}, AlertContent::Style::Informational},
            SettingsPanes::Pane::sound};
}

SettingsAlert speechRecognitionAlert()
{
    return {{QStringLiteral("Corvane requires your permission to transcribe speech"),
             QStringLiteral("Speech recognition needs its English model from the package %1 (for example: sudo apt "
                            "install %1). Install it, then press Allow again.")
                 .arg(PermissionsController::speechModelPackage),
             {QStringLiteral("OK")}, AlertContent::Style::Informational},
            std::nullopt};
}

// The alert runs first; the settings page opens whatever the user chose in it.
void present(const SettingsAlert &alert)
{
    if (AlertPresenter *presenter = PlatformService<AlertPresenter>::get())
        presenter->runModal(alert.content);
    if (!alert.pane)
        return;
    if (SettingsPanes *panes = PlatformService<SettingsPanes>::get())
        panes->open(*alert.pane);
}

// Without the desktop's service nothing can be asked; the answer is the refusal.
void ask(Permissions::Permission permission, std::function<void(bool)> completion)
{
    if (Permissions *permissions = PlatformService<Permissions>::get())
        permissions->request(permission, std::move(completion));
    else
        completion(false);
}

bool microphoneIsDenied()
{
    CaptureDeviceAuthorization *authorization = PlatformService<CaptureDeviceAuthorization>::get();
    return authorization && authorization->audioAuthorizationStatus() == CaptureDeviceAuthorization::Status::denied;
}

bool speechRecognitionIsDenied()
{
    SpeechRecognizerBackend *backend = PlatformService<SpeechRecognizerBackend>::get();
    return backend && backend->authorizationStatus() == SpeechRecognizerBackend::AuthorizationStatus::denied;
}

} // namespace

PermissionsController::PermissionsController(QObject *parent) : QObject(parent)
{
    refresh();
}

void PermissionsController::setWindow(QObject *object)
{
    QWindow *window = qobject_cast<QWindow *>(object);
    if (window == m_window)
        return;
    disconnect(m_windowShown);
    disconnect(m_windowActivated);
    m_window = window;
    m_isWindowHandedOver = false;
    emit windowChanged();
    if (!window)
        return;
    // A permission granted in the desktop's settings shows when the window comes forward again.
    m_windowActivated = connect(window, &QWindow::activeChanged, this, [this] {
        if (m_window && m_window->isActive())
            refresh();
    });
    if (window->isVisible()) {
        QTimer::singleShot(0, this, &PermissionsController::handOverWindow);
        return;
    }
    m_windowShown = connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            return;
        disconnect(m_windowShown);
        QTimer::singleShot(0, this, &PermissionsController::handOverWindow);
    });
}

void PermissionsController::handOverWindow()
{
    if (!m_window || m_isWindowHandedOver)
        return;
    m_isWindowHandedOver = true;
    closeWindowIfAllPermissionsGranted();
}

void PermissionsController::refresh()
{
    m_hasScreenCaptureAccess = PermissionHelpers::hasScreenCaptureAccess();
    m_hasAccessibilityAccess = PermissionHelpers::hasAccessibilityAccess();
    m_hasMicrophoneAccess = PermissionHelpers::hasMicrophoneAccess();
    m_hasSpeechRecognitionAccess = PermissionHelpers::hasSpeechRecognitionAccess();
    emit statusChanged();
}

void PermissionsController::requestScreenCaptureAccess()
{
    ask(Permissions::Permission::screenCapture, [self = QPointer(this)](bool granted) {
        if (!self)
            return;
        // The first press only asks; later ones explain why asking does not help.
        if (!granted && self->m_didAlreadyRequestScreenCaptureAccess)
            present(screenCaptureAlert());
        self->m_hasScreenCaptureAccess = PermissionHelpers::hasScreenCaptureAccess();
        self->m_didAlreadyRequestScreenCaptureAccess = true;
        emit self->statusChanged();
        self->closeWindowIfAllPermissionsGranted();
    });
}

void PermissionsController::requestAccessibilityAccess()
{
    ask(Permissions::Permission::accessibility, [self = QPointer(this)](bool granted) {
        if (!self)
            return;
        if (!granted && self->m_didAlreadyRequestAccessibilityAccess)
            present(accessibilityAlert());
        self->m_hasAccessibilityAccess = PermissionHelpers::hasAccessibilityAccess();
        self->m_didAlreadyRequestAccessibilityAccess = true;
        emit self->statusChanged();
        self->closeWindowIfAllPermissionsGranted();
    });
}

void PermissionsController::requestMicrophoneAccess()
{
    if (microphoneIsDenied())
        present(microphoneAlert());
    ask(Permissions::Permission::microphone, [self = QPointer(this)](bool) {
        if (!self)
            return;
        self->m_hasMicrophoneAccess = PermissionHelpers::hasMicrophoneAccess();
        emit self->statusChanged();
        self->closeWindowIfAllPermissionsGranted();
    });
}

void PermissionsController::requestSpeechRecognitionAccess()
{
    if (speechRecognitionIsDenied())
        present(speechRecognitionAlert());
    ask(Permissions::Permission::speechRecognition, [self = QPointer(this)](bool granted) {
        if (!self)
            return;
        self->m_hasSpeechRecognitionAccess = granted;
        emit self->statusChanged();
        self->closeWindowIfAllPermissionsGranted();
    });
}

void PermissionsController::closeWindowIfAllPermissionsGranted()
{
    if (!PermissionHelpers::hasAllPermissions())
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_window && m_isWindowHandedOver)
            m_window->close();
    });
}

void PermissionsController::moveWindow()
{
    if (m_window)
        m_window->startSystemMove();
}

void PermissionsController::closeWindow()
{
    if (m_window)
        m_window->close();
}
