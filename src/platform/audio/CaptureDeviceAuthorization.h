#pragma once

#include <functional>

// Whether this application may record audio.
class CaptureDeviceAuthorization
{
public:
    enum class Status { notDetermined, restricted, denied, authorized };

    virtual ~CaptureDeviceAuthorization() = default;

    virtual Status audioAuthorizationStatus() = 0;
    // Asks the user (where the platform asks) and hands the answer to `completion` on an unspecified
    // thread.
    virtual void requestAudioAccess(std::function<void(bool granted)> completion) = 0;
};
