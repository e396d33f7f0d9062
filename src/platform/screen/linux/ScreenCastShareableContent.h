#pragma once

#include "platform/screen/ShareableContent.h"
#include "platform/screen/linux/PortalRequest.h"

#include <atomic>
#include <memory>

// The shareable content of a Wayland session: the windows and displays of another reader, and
// capture access from the ScreenCast portal, which asks the user itself at each new session.
class ScreenCastShareableContent : public ShareableContent
{
public:
    ScreenCastShareableContent(std::unique_ptr<ShareableContent> content, PortalAddress portal = {});

    // True once the desktop offers a ScreenCast portal that can share displays.
    bool hasScreenCaptureAccess() override;
    ShareableContentSnapshot current(const ShareableContentQuery &query = {}) override;

private:
    std::unique_ptr<ShareableContent> m_content;
    PortalAddress m_portal;
    // The portal does not go away within a session; its absence is asked again.
    std::atomic<bool> m_portalFound = false;
};
