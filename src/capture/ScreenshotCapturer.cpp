/*
 * Takes a single screenshot, either directly from a target's filter or after the user has chosen
 * in the shared picker. Both routes meet in startCapture(ContentFilter), which captures the image,
 * writes the PNG, publishes the result and ends in finishCapture. The picker's answers come back
 * through the observer methods, which first claim the pick and then continue in a detached task.
 * The recording flag spans the capture itself, not the time the picker is open.
 */
#include "capture/ScreenshotCapturer.h"

#include "capture/CaptureFiles.h"
#include "capture/CaptureTargetPicking.h"
#include "concurrency/DetachedTask.h"
#include "diagnostics/Log.h"
#include "base/PlatformService.h"
#include "platform/screen/ScreenshotManager.h"

#include <QImageWriter>
#include <QPointer>

ScreenshotCapturer::ScreenshotCapturer(QObject *parent)
    : QObject(parent), m_screenContentPicker(PlatformService<ContentSharingPicker>::get())
{
}

ScreenshotCapturer::~ScreenshotCapturer()
{
    // The held pick and the registration both refer to this object by address, so both have to go
    // before it does.
    CaptureTargetPicking::forgetPicks(this);
    if (m_screenContentPicker)
        m_screenContentPicker->removeObserver(this);
}

// With a direct target, the returned task ends after the whole capture. With a picker target it
// ends once the picker is presented, and the capture follows from contentSharingPickerDidUpdate.
QCoro::Task<void> ScreenshotCapturer::startCapture(ScreenRecordingTarget target)
{
    if (m_screenContentPicker)
        m_screenContentPicker->addObserver(this);
    if (m_isRecording)
        co_return;

    // Cleared before the picker opens, so a cancelled pick leaves no completed recording, not even
    // the previous one.
    setCompletedRecording(std::nullopt);

    if (std::optional<ContentFilter> filter = CaptureTargetPicking::contentFilter(target)) {
        co_await startCapture(std::move(*filter));
        co_return;
    }
    if (m_screenContentPicker)
        CaptureTargetPicking::presentPicker(*m_screenContentPicker, target, CaptureTargetPicking::DisallowedWindowModes::singleDisplayOnly,
                                           this);
}

// Common end of a capture and of a cancelled pick. It drops the observer registration, which the
// next startCapture(ScreenRecordingTarget) makes again.
QCoro::Task<void> ScreenshotCapturer::finishCapture()
{
    if (m_screenContentPicker) {
        m_screenContentPicker->setActive(false);
        m_screenContentPicker->removeObserver(this);
    }
    setIsRecording(false);
    co_return;
}

QCoro::Task<void> ScreenshotCapturer::startCapture(ContentFilter filter)
{
    if (m_screenContentPicker)
        m_screenContentPicker->setActive(false);

    const QUrl url = prepareCaptureFile(QStringLiteral("png"), QStringLiteral("image"), m_loggerCategory);
    m_inProgressRecordingURL = url;

    // Set before the wait for the image, so that a startCapture(ScreenRecordingTarget) arriving
    // meanwhile returns early.
    setIsRecording(true);

    StreamConfiguration configuration;
    configuration.colorSpaceName = QStringLiteral("sRGB");
    configuration.pixelFormat = StreamConfiguration::pixelFormatBGRA;
    configuration.backgroundColor = Qt::transparent;

    // A missing ScreenshotManager, a standard exception and an empty answer all leave a null
    // image, so one branch below handles the three.
    QImage image;
    if (ScreenshotManager *screenshots = PlatformService<ScreenshotManager>::get()) {
        try {
            image = co_await screenshots->captureImage(filter, configuration);
        } catch (const std::exception &) {
            image = QImage();
        }
    }

    if (image.isNull()) {
        Log::report(QStringLiteral("startCapture(filter:) failed to save screenshot"), m_loggerCategory, false);
    } else {
        QImageWriter writer(url.toLocalFile(), "png");
        // RGBA8888 has an alpha channel, so transparent parts of the image stay transparent in the
        // PNG.
        if (!writer.write(image.convertToFormat(QImage::Format_RGBA8888)))
            Log::report(QStringLiteral("startCapture(filter:)") + QStringLiteral(" failed to save screenshot: ") + writer.errorString(),
                        m_loggerCategory, false);
        setCompletedRecording(CompletedRecordingInfo{url, QStringLiteral("image/png"), QDateTime::currentDateTime()});
    }

    co_await finishCapture();
}

void ScreenshotCapturer::contentSharingPickerDidUpdate(ContentSharingPicker &picker, const ContentFilter &filter)
{
    if (!CaptureTargetPicking::takePick(picker, this))
        return;
    // The task may run after this callback has returned, so it carries its own copy of the filter
    // and a QPointer that turns null if the capturer is destroyed first.
    startDetachedTaskOnMainThread(
        [self = QPointer(this), filter]() -> QCoro::Task<void> {
            if (self)
                co_await self->startCapture(filter);
        },
        m_loggerCategory);
}

void ScreenshotCapturer::contentSharingPickerDidCancel(ContentSharingPicker &picker)
{
    if (!CaptureTargetPicking::takePick(picker, this))
        return;
    startDetachedTaskOnMainThread(
        [self = QPointer(this)]() -> QCoro::Task<void> {
            if (self)
                co_await self->finishCapture();
        },
        m_loggerCategory);
}

void ScreenshotCapturer::contentSharingPickerStartDidFail(const QString &error)
{
    Log::report(QStringLiteral("contentSharingPickerStartDidFailWithError(_:)") + u' ' + error, m_loggerCategory, false);
}

void ScreenshotCapturer::setIsRecording(bool isRecording)
{
    m_isRecording = isRecording;
    emit isRecordingChanged();
}

void ScreenshotCapturer::setCompletedRecording(std::optional<CompletedRecordingInfo> info)
{
    m_completedRecording = std::move(info);
    emit completedRecordingChanged();
}
