#pragma once

#include "platform/screen/ScreenshotManager.h"

#include <QString>

#include <optional>

// Screenshots that a test scripts: the image to hand out or the failure to throw.
class FakeScreenshotManager : public ScreenshotManager
{
public:
    struct Request
    {
        ContentFilter filter;
        StreamConfiguration configuration;
    };

    void setImage(QImage image) { m_image = std::move(image); }
    // While set, captures throw a TextError with this text.
    void setFailure(std::optional<QString> failure) { m_failure = std::move(failure); }
    const QList<Request> &requests() const { return m_requests; }

    QCoro::Task<QImage> captureImage(const ContentFilter &filter, const StreamConfiguration &configuration) override;

private:
    QImage m_image;
    std::optional<QString> m_failure;
    QList<Request> m_requests;
};
