#pragma once

#include "platform/desktop/Permissions.h"

// Asking on this desktop: accessibility is switched on at the AT-SPI bus; the microphone and speech
// go through their services' own requests; screen capture cannot be asked for: an X11 session
// allows it or not, and on Wayland the desktop's portal asks the user at each new screen share.
class DesktopPermissions final : public Permissions
{
public:
    void request(Permission permission, std::function<void(bool granted)> completion) override;
};
