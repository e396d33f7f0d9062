#pragma once

#include "platform/screen/ContentFilter.h"
#include "platform/screen/StreamConfiguration.h"

#include <QCoro/QCoroTask>
#include <QImage>

// Takes one still image of a content filter.
class ScreenshotManager
{
public:
    virtual ~ScreenshotManager() = default;

    // The content as it is now; throws TextError when it cannot be captured.
    virtual QCoro::Task<QImage> captureImage(const ContentFilter &filter, const StreamConfiguration &configuration) = 0;
};
