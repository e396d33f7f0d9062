/*
 * Takes a screenshot by resolving the filter to a started ScreenCast source, reading one frame
 * from it and closing the session.
 */
#include "platform/screen/linux/PortalScreenshotManager.h"

#include "diagnostics/TextError.h"
#include "platform/screen/linux/PortalCaptureStream.h"

PortalScreenshotManager::PortalScreenshotManager(ScreenCastSources &sources) : m_sources(sources) {}

QCoro::Task<QImage> PortalScreenshotManager::captureImage(const ContentFilter &filter, const StreamConfiguration &configuration)
{
    const std::optional<ScreenCastSources::Source> source = co_await m_sources.sourceFor(filter);
    if (!source)
        throw TextError(QStringLiteral("Screen sharing was cancelled"));
    const QSize size(configuration.width, configuration.height);
    PixelBuffer pixels = PortalCaptureStream::firstFrame(*source, size, configuration.backgroundColor);
    source->session->close();
    // QImage merely wraps the buffer's memory here; copy() gives the result pixels of its own
    // before the buffer is destroyed on return.
    co_return QImage(pixels.data(), pixels.width(), pixels.height(), pixels.bytesPerRow(), QImage::Format_ARGB32_Premultiplied).copy();
}
