#pragma once

#include "platform/desktop/Permissions.h"
#include "platform/desktop/linux/DesktopSession.h"

// Asking on this desktop: accessibility is switched on at the AT-SPI bus; the microphone and speech
// go through their services' own requests; screen capture cannot be asked for: an X11 session
// allows it or not, and on Wayland the desktop's portal asks the user at each new screen share,
// which asking explains instead (the desktops' settings have no page for it). A session without
// the portal is explained once; asking again is the caller's to answer.
class DesktopPermissions final : public Permissions
{
public:
    explicit DesktopPermissions(DesktopSession session = DesktopSession::current());

    void request(Permission permission, std::function<void(bool granted)> completion) override;

private:
    const DesktopSession m_session;
    bool m_didExplainMissingPortal = false;
};
