#pragma once

#include "platform/ContentFilter.h"
#include "platform/StreamConfiguration.h"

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
