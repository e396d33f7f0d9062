#pragma once

#include "platform/screen/ScreenshotManager.h"

// Screenshots of an X11 session, grabbed the way capture streams grab their frames.
class X11ScreenshotManager : public ScreenshotManager
{
public:
    QCoro::Task<QImage> captureImage(const ContentFilter &filter, const StreamConfiguration &configuration) override;

    // The same, at once; throws TextError.
    static QImage grabImage(const ContentFilter &filter, const StreamConfiguration &configuration);
    // A preview of the content that fits `size`, keeping its aspect ratio; null when it cannot be grabbed.
    static QImage thumbnail(const ContentFilter &filter, QSize size);
};
