/*
 * Records each request before answering it, so captures that end in the scripted failure are
 * listed too.
 */
#include "platform/screen/fake/FakeScreenshotManager.h"

#include "diagnostics/TextError.h"

QCoro::Task<QImage> FakeScreenshotManager::captureImage(const ContentFilter &filter, const StreamConfiguration &configuration)
{
    m_requests.append({filter, configuration});
    if (m_failure)
        throw TextError(*m_failure);
    co_return m_image;
}
