#pragma once

#include "platform/accessibility/linux/AtspiDesktop.h"
#include "platform/screen/ShareableContent.h"

#include <QObject>


// Shareable content with the windows of every application on the AT-SPI bus added to those of a
// base (X11's, for XWayland's windows, or none), each window once: on Wayland no other source
// lists native windows. Displays and the capture check are the base's. On an X11 session it
// only passes the base on.
class AtspiShareableContent final : public ShareableContent
{
public:
    // `base` may be absent (no X display); frames are read only `withAccessibleFrames`.
    AtspiShareableContent(ShareableContent *base, bool withAccessibleFrames);
    ~AtspiShareableContent() override;

    bool hasScreenCaptureAccess() override;
    // Safe from any thread: the accessibility bus is read on the GUI thread.
    ShareableContentSnapshot current(const ShareableContentQuery &query = {}) override;

private:
    QList<ShareableWindow> accessibleFrames();

    ShareableContent *m_base;
    bool m_withAccessibleFrames;
    // Lives on the GUI thread; readings are posted there.
    QObject m_guiThreadContext;
    AtspiDesktop m_desktop;
};
