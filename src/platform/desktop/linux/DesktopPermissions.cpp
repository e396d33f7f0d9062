/*
 * Routes each permission to the service that knows about it and reduces the answer to granted or
 * not. A missing service counts as a refusal. Each branch delivers its completion through the
 * application object's event queue, so it runs on the GUI thread and not before request() returns.
 * The queued work captures no pointer to this object; its only changing state is the flag for the
 * explanation of a missing portal.
 */
#include "platform/desktop/linux/DesktopPermissions.h"

#include "base/PlatformService.h"
#include "diagnostics/AlertPresenter.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/audio/CaptureDeviceAuthorization.h"
#include "platform/screen/ShareableContent.h"
#include "platform/speech/SpeechRecognizerBackend.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <utility>

namespace {

// The services answer on threads of their own; the caller hears back on the GUI thread.
void answerOnGuiThread(std::function<void(bool)> completion, bool granted)
{
    // Queued even when the caller is already on the GUI thread: a direct call would run the
    // completion inside request().
    QMetaObject::invokeMethod(QCoreApplication::instance(), [completion = std::move(completion), granted] { completion(granted); },
                              Qt::QueuedConnection);
}

// Sets the IsEnabled property through the standard D-Bus properties interface and tells whether
// the bus accepted it.
bool enableAccessibilityBus()
{
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Set expects its value as a D-Bus variant. A bare bool would be sent as a plain boolean and
    // the signature would not match.
    request << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    // Blocks the calling thread until the answer or the timeout; an error reply and an absent bus
    // both give false.
    return QDBusConnection::sessionBus().call(request).type() == QDBusMessage::ReplyMessage;
}

// Nothing grants screen capture ahead on Wayland: the desktop asks at each recording, or cannot.
AlertContent waylandScreenCaptureExplanation(bool portalFound)
{
    if (portalFound)
        return {QStringLiteral("Your desktop asks at each recording"),
                QStringLiteral("On a Wayland desktop, Corvane is never allowed to record the screen ahead of time. Each "
                               "time a recording or a screenshot starts, the desktop asks you what to share; where it "
                               "offers to remember your choice, the next recording of the same screen or window asks "
                               "no more."),
                {QStringLiteral("OK")}, AlertContent::Style::Informational};
    return {QStringLiteral("Your desktop cannot share the screen"),
            QStringLiteral("On a Wayland desktop, Corvane records the screen through the desktop's screen-sharing "
                           "portal, which this session does not offer. Install the portal of your desktop "
                           "(xdg-desktop-portal with its GNOME or KDE backend) and start Corvane again."),
            {QStringLiteral("OK")}, AlertContent::Style::Informational};
}

} // namespace

DesktopPermissions::DesktopPermissions(DesktopSession session) : m_session(session) {}

void DesktopPermissions::request(Permission permission, std::function<void(bool granted)> completion)
{
    switch (permission) {
    case Permission::screenCapture: {
        ShareableContent *content = PlatformService<ShareableContent>::get();
        const bool granted = content && content->hasScreenCaptureAccess();
        // The order of the conditions matters, because std::exchange sets the flag as it reads it.
        // It is reached only on Wayland without access: the first such request reads false and
        // goes on to the explanation, the second reads true and is answered with false at once.
        // With access on Wayland the flag is untouched and the explanation appears each time.
        if (!m_session.isWayland() || (!granted && std::exchange(m_didExplainMissingPortal, true))) {
            answerOnGuiThread(std::move(completion), granted);
            return;
        }
        // The alert is modal, so it is queued to let request() return first. The completion
        // follows once runModal() returns, or directly when there is no presenter.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [completion = std::move(completion), granted] {
                // On Wayland the access result stands for whether the portal was found, and so
                // selects which of the two texts is shown.
                if (AlertPresenter *presenter = PlatformService<AlertPresenter>::get())
                    presenter->runModal(waylandScreenCaptureExplanation(granted));
                completion(granted);
            },
            Qt::QueuedConnection);
        return;
    }
    case Permission::accessibility: {
        Accessibility *accessibility = PlatformService<Accessibility>::get();
        // Done before isProcessTrusted() is asked, and also when there is no accessibility
        // service. The permission needs all three: the bus switched on, the service present and
        // the process trusted.
        const bool enabled = enableAccessibilityBus();
        answerOnGuiThread(std::move(completion), enabled && accessibility && accessibility->isProcessTrusted());
        return;
    }
    case Permission::microphone: {
        CaptureDeviceAuthorization *authorization = PlatformService<CaptureDeviceAuthorization>::get();
        if (!authorization) {
            answerOnGuiThread(std::move(completion), false);
            return;
        }
        // The completion is const inside this lambda, so it is passed on as a copy.
        authorization->requestAudioAccess([completion = std::move(completion)](bool granted) { answerOnGuiThread(completion, granted); });
        return;
    }
    case Permission::speechRecognition: {
        SpeechRecognizerBackend *backend = PlatformService<SpeechRecognizerBackend>::get();
        if (!backend) {
            answerOnGuiThread(std::move(completion), false);
            return;
        }
        backend->requestAuthorization([completion = std::move(completion)](SpeechRecognizerBackend::AuthorizationStatus status) {
            // Every status other than authorized, an undecided one included, is reported as a
            // refusal.
            answerOnGuiThread(completion, status == SpeechRecognizerBackend::AuthorizationStatus::authorized);
        });
        return;
    }
    }
}
