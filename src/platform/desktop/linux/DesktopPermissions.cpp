#include "platform/desktop/linux/DesktopPermissions.h"

#include "base/PlatformService.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/audio/CaptureDeviceAuthorization.h"
#include "platform/screen/ShareableContent.h"
#include "platform/speech/SpeechRecognizerBackend.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

// The services answer on threads of their own; the caller hears back on the GUI thread.
void answerOnGuiThread(std::function<void(bool)> completion, bool granted)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [completion = std::move(completion), granted] { completion(granted); },
                              Qt::QueuedConnection);
}

bool enableAccessibilityBus()
{
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    request << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    return QDBusConnection::sessionBus().call(request).type() == QDBusMessage::ReplyMessage;
}

} // namespace

void DesktopPermissions::request(Permission permission, std::function<void(bool granted)> completion)
{
    switch (permission) {
    case Permission::screenCapture: {
        ShareableContent *content = PlatformService<ShareableContent>::get();
        answerOnGuiThread(std::move(completion), content && content->hasScreenCaptureAccess());
        return;
    }
    case Permission::accessibility: {
        Accessibility *accessibility = PlatformService<Accessibility>::get();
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
            answerOnGuiThread(completion, status == SpeechRecognizerBackend::AuthorizationStatus::authorized);
        });
        return;
    }
    }
}
