#pragma once

#include "platform/screen/ScreenshotManager.h"
#include "platform/screen/linux/ScreenCastSources.h"

// Screenshots of a Wayland session: the first frame of a ScreenCast session of the content (the
// picker's choice, or a session of its own), which then ends.
class PortalScreenshotManager : public ScreenshotManager
{
public:
    explicit PortalScreenshotManager(ScreenCastSources &sources);

    QCoro::Task<QImage> captureImage(const ContentFilter &filter, const StreamConfiguration &configuration) override;

private:
    ScreenCastSources &m_sources;
};
