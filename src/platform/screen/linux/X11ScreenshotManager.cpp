/*
 * Takes one-off screenshots: grabImage opens an X connection of its own, reads a single frame
 * through a frame grabber and throws TextError on failure, which the preview turns into a null
 * image.
 */
#include "platform/screen/linux/X11ScreenshotManager.h"

#include "diagnostics/TextError.h"
#include "platform/screen/linux/X11FrameGrabber.h"
#include "platform/screen/linux/XcbConnection.h"

QCoro::Task<QImage> X11ScreenshotManager::captureImage(const ContentFilter &filter, const StreamConfiguration &configuration)
{
    co_return grabImage(filter, configuration);
}

QImage X11ScreenshotManager::thumbnail(const ContentFilter &filter, QSize size)
{
    StreamConfiguration configuration;
    const QSize fitted = filter.contentRect().size().toSize().scaled(size, Qt::KeepAspectRatio);
    // Integer scaling can round a side down to nothing: 3000x10 fitted into 100x100 gives 100x0,
    // which becomes 100x1 here.
    configuration.width = std::max(1, fitted.width());
    configuration.height = std::max(1, fitted.height());
    try {
        return grabImage(filter, configuration);
    } catch (const TextError &) {
        return {};
    }
}

QImage X11ScreenshotManager::grabImage(const ContentFilter &filter, const StreamConfiguration &configuration)
{
    // Declared before the grabber, which keeps a reference to it and so has to be destroyed first.
    XcbConnection connection;
    X11FrameGrabber grabber(connection, filter, configuration);
    PixelBuffer pixels(grabber.outputSize().width(), grabber.outputSize().height());
    switch (grabber.grab(pixels)) {
    case X11FrameGrabber::Result::captured:
        break;
    case X11FrameGrabber::Result::contentGone:
        throw TextError(QStringLiteral("The window to capture no longer exists"));
    case X11FrameGrabber::Result::contentUnavailable:
        throw TextError(QStringLiteral("The window to capture is not shown"));
    case X11FrameGrabber::Result::failed:
        throw TextError(QStringLiteral("The screen could not be read"));
    }
    // The QImage only wraps the memory of `pixels`, which ends with this function; copy() gives
    // the result its own.
    return QImage(pixels.data(), pixels.width(), pixels.height(), pixels.bytesPerRow(), QImage::Format_ARGB32_Premultiplied).copy();
}
