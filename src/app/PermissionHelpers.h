#pragma once

// The four privacy permissions that the chat panel and recordings need. Each check asks the platform
// afresh and never prompts the user.
class PermissionHelpers
{
public:
    PermissionHelpers() = delete;

    static bool hasScreenCaptureAccess();
    static bool hasAccessibilityAccess();
    static bool hasMicrophoneAccess();
    static bool hasSpeechRecognitionAccess();
    // All four, checked in that order; stops at the first one missing.
    static bool hasAllPermissions();
};
