/*
 * Answers whether each privacy permission is held by asking the platform service responsible for
 * it, and combines the answers into one. The service is looked up on every call and its pointer is
 * not kept, so a change of service or of permission shows at the next check.
 */
#include "app/PermissionHelpers.h"

#include "base/PlatformService.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/audio/CaptureDeviceAuthorization.h"
#include "platform/screen/ShareableContent.h"
#include "platform/speech/SpeechRecognizerBackend.h"

// A service that is not installed grants nothing.

bool PermissionHelpers::hasScreenCaptureAccess()
{
    ShareableContent *content = PlatformService<ShareableContent>::get();
    return content && content->hasScreenCaptureAccess();
}

bool PermissionHelpers::hasAccessibilityAccess()
{
    Accessibility *accessibility = PlatformService<Accessibility>::get();
    return accessibility && accessibility->isProcessTrusted();
}

bool PermissionHelpers::hasMicrophoneAccess()
{
    CaptureDeviceAuthorization *authorization = PlatformService<CaptureDeviceAuthorization>::get();
    // Only the authorized status counts; every other one reads as no access.
    return authorization && authorization->audioAuthorizationStatus() == CaptureDeviceAuthorization::Status::authorized;
}

bool PermissionHelpers::hasSpeechRecognitionAccess()
{
    SpeechRecognizerBackend *backend = PlatformService<SpeechRecognizerBackend>::get();
    return backend && backend->authorizationStatus() == SpeechRecognizerBackend::AuthorizationStatus::authorized;
}

bool PermissionHelpers::hasAllPermissions()
{
    // A false result does not tell which permission is missing, nor whether its service was
    // absent.
    return hasScreenCaptureAccess() && hasAccessibilityAccess() && hasMicrophoneAccess() && hasSpeechRecognitionAccess();
}
