#pragma once

#include "platform/audio/CaptureDeviceAuthorization.h"

// Linux has no per-application microphone permission: recording is possible exactly when a
// PulseAudio server with a usable default source is reachable. The status is never notDetermined
// (a future permission portal could add that).
class PulseCaptureDeviceAuthorization final : public CaptureDeviceAuthorization
{
public:
    Status audioAuthorizationStatus() override;
    void requestAudioAccess(std::function<void(bool granted)> completion) override;
};
