#pragma once

#include "capture/CompletedRecordingInfo.h"
#include "capture/ScreenRecordingTarget.h"
#include "platform/screen/ContentSharingPicker.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <optional>

// Takes one screenshot of a target as a PNG in Documents and publishes it. Shares the picker with
// the screen recorder. Lives on the GUI thread.
class ScreenshotCapturer : public QObject, public ContentSharingPickerObserver
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
    explicit ScreenshotCapturer(QObject *parent = nullptr);
    ~ScreenshotCapturer() override;

    bool isRecording() const { return m_isRecording; }
    const std::optional<CompletedRecordingInfo> &completedRecording() const { return m_completedRecording; }
    const std::optional<QUrl> &inProgressRecordingURL() const { return m_inProgressRecordingURL; }

    QCoro::Task<void> startCapture(ScreenRecordingTarget target);
    QCoro::Task<void> finishCapture();

    void contentSharingPickerDidUpdate(ContentSharingPicker &picker, const ContentFilter &filter) override;
    void contentSharingPickerDidCancel(ContentSharingPicker &picker) override;
    void contentSharingPickerStartDidFail(const QString &error) override;

    QCoro::Task<void> startCapture(ContentFilter filter);

signals:
    // Emitted on every assignment, also of an equal value.
    void isRecordingChanged();
    void completedRecordingChanged();

private:
    void setIsRecording(bool isRecording);
    void setCompletedRecording(std::optional<CompletedRecordingInfo> info);

    const QString m_loggerCategory = QStringLiteral("ScreenshotCapturer");
    bool m_isRecording = false;
    std::optional<CompletedRecordingInfo> m_completedRecording;
    std::optional<QUrl> m_inProgressRecordingURL;
    ContentSharingPicker *m_screenContentPicker;
};
