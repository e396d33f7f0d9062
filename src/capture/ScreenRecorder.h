#pragma once

#include "capture/CaptureEngine.h"
#include "capture/CaptureEngineDelegate.h"
#include "capture/CompletedRecordingInfo.h"
#include "capture/PermissionsWindowPresenter.h"
#include "capture/ScreenRecorderState.h"
#include "capture/ScreenRecordingTarget.h"
#include "platform/screen/ContentSharingPicker.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

// Records a target into a new MP4 in Documents: checks the permission, builds the filter or lets
// the user pick through the shared picker, runs one capture engine at a time and publishes the
// finished recording. Lives on the GUI thread.
class ScreenRecorder : public QObject, public ContentSharingPickerObserver, public CaptureEngineDelegate
{
    Q_OBJECT

public:
    // `permissionsWindow` is shown when recording is not permitted; it must outlive the recorder.
    explicit ScreenRecorder(PermissionsWindowPresenter *permissionsWindow, QObject *parent = nullptr);
    ~ScreenRecorder() override;

    const ScreenRecorderState &state() const { return m_state; }
    const std::optional<CompletedRecordingInfo> &completedRecording() const { return m_completedRecording; }
    const std::optional<QUrl> &inProgressRecordingURL() const { return m_inProgressRecordingURL; }
    const std::shared_ptr<CaptureEngine> &captureEngine() const { return m_captureEngine; }

    QCoro::Task<bool> canRecord();
    QCoro::Task<void> startCapture(ScreenRecordingTarget target);
    QCoro::Task<void> stop();

    void contentSharingPickerDidUpdate(ContentSharingPicker &picker, const ContentFilter &filter) override;
    void contentSharingPickerDidCancel(ContentSharingPicker &picker) override;
    void contentSharingPickerStartDidFail(const QString &error) override;

    void captureEngineDidChangeState(CaptureEngine &engine, const CaptureEngineState &state) override;

    QCoro::Task<void> startCapture(ContentFilter filter);

signals:
    // Emitted on every assignment, also of an equal value.
    void stateChanged();
    void completedRecordingChanged();

private:
    bool isCurrentEngine(const std::weak_ptr<CaptureEngine> &engine) const;
    void releaseEngine(const std::shared_ptr<CaptureEngine> &engine);
    void setState(ScreenRecorderState state);
    void setCompletedRecording(std::optional<CompletedRecordingInfo> info);

    const QString m_loggerCategory = QStringLiteral("ScreenRecorder");
    ScreenRecorderState m_state = ScreenRecorderState::notRecording();
    std::optional<CompletedRecordingInfo> m_completedRecording;
    std::optional<QUrl> m_inProgressRecordingURL;
    std::shared_ptr<CaptureEngine> m_captureEngine;
    ContentSharingPicker *m_screenContentPicker;
    PermissionsWindowPresenter *m_permissionsWindow;
    // An engine is being created and started; overlapping starts are refused meanwhile.
    bool m_isStarting = false;
};
