#pragma once

#include "activity/MeetingType.h"
#include "app/CoreMetaTypes.h"
#include "app/Panel.h"
#include "app/PanelFactory.h"
#include "capture/CompletedRecordingInfo.h"
#include "capture/ScreenRecorderState.h"
#include "platform/screen/ShareableWindow.h"
#include "server/ServerAPI.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class ActivityRecorder;
class AppState;
class PermissionsWindowPresenter;
class ScreenRecorder;
class ScreenshotCapturer;

// The application structure: the chat thread and its reply, the panels, the recording state and
// the detected meeting, and the reactions to every change of the shared state. Lives on the GUI
// thread; every handler runs there.
//
// QML surface (module Corvane.Core; made in C++ only):
//   inputValue                  string, read/write
//   screenshotUrls              list<url>, read/write
//   messages                    QList<Message> (opaque to QML), read/write
//   streamingMessage            Message in a QVariant, null while no reply streams; read/write
//   isSubmitting                bool, read/write
//   currentActivity             Activity in a QVariant, null when unknown; read/write
//   actionResults               ActionResultMap (QHash<QUuid, ActionResult>), read/write
//   integrationSpecs            IntegrationSpecMap (TextMap<IntegrationSpec>), read/write
//   isMenuPresented, isThreadPresented, isRecordingToolbarPresented   bool, read/write
//   currentMeetingTarget        ScreenRecordingTarget in a QVariant, null when none; read/write
//   recordingState              RecordingState (opaque), read-only for views; beside it
//     recordingStateName        "recording", "creatingCapture", "uploading",
//                               "markingCaptureComplete" or "notRecording"
//     recordingStartedAt        date of a running recording, invalid otherwise
//     uploadProgress            fraction 0..1 of an upload with progress, else undefined
//   screenshotCapturer, screenRecorder   QObject*, constant
//   requestSubmit(isSuggestTools), toggleChatVisibility(), requestExecuteActionIntent(intent),
//   stopRecording() / trashRecording() (the recording state's stop and trash actions),
//   startCapture(target) (starts the recorder with a ScreenRecordingTarget, e.g. the meeting's).
class CorvaneApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application structure is made by the application")

    Q_PROPERTY(QString inputValue READ inputValue WRITE setInputValue NOTIFY inputValueChanged)
    Q_PROPERTY(QList<QUrl> screenshotUrls READ screenshotUrls WRITE setScreenshotUrls NOTIFY screenshotUrlsChanged)
    Q_PROPERTY(QList<Message> messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(QVariant streamingMessage READ streamingMessageVariant WRITE setStreamingMessageVariant NOTIFY
                   streamingMessageChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting WRITE setIsSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(QVariant currentActivity READ currentActivityVariant WRITE setCurrentActivityVariant NOTIFY
                   currentActivityChanged)
    Q_PROPERTY(ActionResultMap actionResults READ actionResults WRITE setActionResults NOTIFY actionResultsChanged)
    Q_PROPERTY(IntegrationSpecMap integrationSpecs READ integrationSpecs WRITE setIntegrationSpecs NOTIFY
                   integrationSpecsChanged)
    Q_PROPERTY(bool isMenuPresented READ isMenuPresented WRITE setIsMenuPresented NOTIFY isMenuPresentedChanged)
    Q_PROPERTY(bool isThreadPresented READ isThreadPresented WRITE setIsThreadPresented NOTIFY isThreadPresentedChanged)
    Q_PROPERTY(bool isRecordingToolbarPresented READ isRecordingToolbarPresented WRITE setIsRecordingToolbarPresented
                   NOTIFY isRecordingToolbarPresentedChanged)
    Q_PROPERTY(QVariant currentMeetingTarget READ currentMeetingTargetVariant WRITE setCurrentMeetingTargetVariant
                   NOTIFY currentMeetingTargetChanged)
    Q_PROPERTY(RecordingState recordingState READ recordingState NOTIFY recordingStateChanged)
    Q_PROPERTY(QString recordingStateName READ recordingStateName NOTIFY recordingStateChanged)
    Q_PROPERTY(QDateTime recordingStartedAt READ recordingStartedAt NOTIFY recordingStateChanged)
    Q_PROPERTY(QVariant uploadProgress READ uploadProgress NOTIFY recordingStateChanged)
    Q_PROPERTY(QObject *screenshotCapturer READ screenshotCapturerObject CONSTANT)
    Q_PROPERTY(QObject *screenRecorder READ screenRecorderObject CONSTANT)

public:
    // What the structure uses of the desktop around it; each must outlive it. Unset appState and
    // activityRecorder mean the shared instances; the others must be given. The permission checks
    // and the save dialog come from the installed platform services.
    struct Services
    {
        AppState *appState = nullptr;
        ActivityRecorder *activityRecorder = nullptr;
        // This structure's own permissions window, brought forward by the toggles.
        PermissionsWindowPresenter *permissionsWindow = nullptr;
        // The window the screen recorder shows when recording is not permitted.
        PermissionsWindowPresenter *recorderPermissionsWindow = nullptr;
        PanelFactory *panelFactory = nullptr;
    };

    explicit CorvaneApp(Services services, QObject *parent = nullptr);
    ~CorvaneApp() override;

    static inline const QString loggerCategory = QStringLiteral("CorvaneApp");

    // The chat state.
    const QString &inputValue() const { return m_inputValue; }
    void setInputValue(const QString &value);
    const QList<QUrl> &screenshotUrls() const { return m_screenshotUrls; }
    void setScreenshotUrls(const QList<QUrl> &urls);
    const QList<Message> &messages() const { return m_messages; }
    void setMessages(const QList<Message> &messages);
    const std::optional<Message> &streamingMessage() const { return m_streamingMessage; }
    void setStreamingMessage(const std::optional<Message> &message);
    bool isSubmitting() const { return m_isSubmitting; }
    void setIsSubmitting(bool isSubmitting);
    const std::optional<Activity> &currentActivity() const { return m_currentActivity; }
    void setCurrentActivity(const std::optional<Activity> &activity);
    const ActionResultMap &actionResults() const { return m_actionResults; }
    void setActionResults(const ActionResultMap &results);
    const IntegrationSpecMap &integrationSpecs() const { return m_integrationSpecs; }
    void setIntegrationSpecs(const IntegrationSpecMap &specs);

    // The panels and the menu-bar window.
    bool isMenuPresented() const { return m_isMenuPresented; }
    void setIsMenuPresented(bool presented);
    bool isThreadPresented() const { return m_isThreadPresented; }
    void setIsThreadPresented(bool presented);
    bool isRecordingToolbarPresented() const { return m_isRecordingToolbarPresented; }
    void setIsRecordingToolbarPresented(bool presented);
    bool isThreadHidden() const { return m_isThreadHidden; }

    // Recordings and meetings.
    const std::optional<ScreenRecordingTarget> &currentMeetingTarget() const { return m_currentMeetingTarget; }
    void setCurrentMeetingTarget(const std::optional<ScreenRecordingTarget> &target);
    const RecordingState &recordingState() const { return m_recordingState; }
    void setRecordingState(const RecordingState &state);
    QString recordingStateName() const;
    QDateTime recordingStartedAt() const;
    QVariant uploadProgress() const;
    bool shouldTrashRecording() const { return m_shouldTrashRecording; }

    ScreenshotCapturer &screenshotCapturer() const { return *m_screenshotCapturer; }
    ScreenRecorder &screenRecorder() const { return *m_screenRecorder; }

    // The initial properties of the menu-bar window's MenuView (Corvane.Shell).
    QVariantMap menuViewProperties();

    // The thread window's four actions.
    Q_INVOKABLE void requestSubmit(bool isSuggestTools);
    Q_INVOKABLE void toggleChatVisibility();
    Q_INVOKABLE void requestExecuteActionIntent(const ActionIntent &intent);
    // The recording toolbar's buttons: the stop and trash actions of a running recording's state.
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void trashRecording();
    // The meeting prompt's Capture: starts the recorder with the given ScreenRecordingTarget.
    Q_INVOKABLE void startCapture(const QVariant &target);

    // The handlers, public for the tests and the application delegate.
    QCoro::Task<void> submit(bool isSuggestTools);
    QCoro::Task<void> appendMessage(QString text, QList<QUrl> screenshotURLs, bool isSuggestTools, bool clear);
    QCoro::Task<void> sendMessagesToServerAndStreamResponse(bool isSuggestTools);
    QCoro::Task<void> executeActionIntent(ActionIntent intent);
    void saveRecordingWithPanel(const QUrl &url, const std::optional<QString> &uploadError);
    void onToggleChat();
    void onToggleRecording();
    void showThread();
    void onScreenRecorderStateChange();
    void handleCompletedRecording();
    void addCompletedScreenshot();
    void onChangeMeetingWindow(MeetingType type, const std::optional<ShareableWindow> &oldWindow,
                               const std::optional<ShareableWindow> &newWindow);
    void updateCurrentActivity();
    void showRecordingToolbar();
    void hideRecordingToolbar();

    // The suggested name of a saved screenshot: "Recording 2024-05-01T09.30.00Z.png".
    static QString suggestedSaveFileName(const QUrl &url, const QDateTime &now);

signals:
    void inputValueChanged();
    void screenshotUrlsChanged();
    void messagesChanged();
    void streamingMessageChanged();
    void isSubmittingChanged();
    void currentActivityChanged();
    void actionResultsChanged();
    void integrationSpecsChanged();
    void isMenuPresentedChanged();
    void isThreadPresentedChanged();
    void isRecordingToolbarPresentedChanged();
    void currentMeetingTargetChanged();
    void recordingStateChanged();

private:
    QVariant streamingMessageVariant() const;
    void setStreamingMessageVariant(const QVariant &value);
    QVariant currentActivityVariant() const;
    void setCurrentActivityVariant(const QVariant &value);
    QVariant currentMeetingTargetVariant() const;
    void setCurrentMeetingTargetVariant(const QVariant &value);
    QObject *screenshotCapturerObject() const;
    QObject *screenRecorderObject() const;

    void installChangeReactions();
    void setActionResult(const QUuid &clientID, const ActionResult &result);
    void appendStreamingDelta(QString &replyText, const QString &character);
    ServerAPI::CharacterHandler streamingDeltaHandler(QString &replyText);
    ServerAPI::StateSetter recordingStateSetter();
    ServerAPI::UploadFailureHandler uploadFailureHandler(const QUrl &recordingURL);
    void startTask(std::function<QCoro::Task<void>()> makeTask);
    QCoro::Task<void> deleteAccessTokenAndLinkAccount(QString signature);
    void stopRecordingFromToolbar();
    void trashRecordingFromToolbar();
    QCoro::Task<void> uploadCompletedRecording(CompletedRecordingInfo info);
    void offerToSaveRecording(const QUrl &url, const QString &uploadError);
    ViewDescription threadViewDescription();
    ViewDescription recordingToolbarViewDescription();

    Services m_services;
    AppState *m_appState;
    ActivityRecorder *m_activityRecorder;
    ScreenshotCapturer *m_screenshotCapturer;
    ScreenRecorder *m_screenRecorder;

    bool m_isMenuPresented = false;
    bool m_isThreadPresented = false;
    bool m_isRecordingToolbarPresented = false;
    bool m_isThreadHidden = false;
    RecordingState m_recordingState;
    bool m_shouldTrashRecording = false;
    std::unique_ptr<Panel> m_threadView;
    std::unique_ptr<Panel> m_recordingToolbarView;
    QList<QUrl> m_screenshotUrls;
    QList<Message> m_messages;
    std::optional<Message> m_streamingMessage;
    bool m_isSubmitting = false;
    QString m_inputValue;
    std::optional<Activity> m_currentActivity;
    std::optional<ScreenRecordingTarget> m_currentMeetingTarget;
    ActionResultMap m_actionResults;
    IntegrationSpecMap m_integrationSpecs;

    // The last values the change reactions saw, so that each runs only on a real change.
    ScreenRecorderState m_lastRecorderState = ScreenRecorderState::notRecording();
    std::optional<CompletedRecordingInfo> m_lastCompletedRecording;
    std::optional<CompletedRecordingInfo> m_lastCompletedScreenshot;
    qint64 m_lastToggleChatCount = 0;
    qint64 m_lastToggleRecordingCount = 0;
    std::deque<Activity> m_lastActivities;
    std::optional<ShareableWindow> m_lastZoomMeetingWindow;
    std::optional<ShareableWindow> m_lastGoogleMeetWindow;
    std::optional<ShareableWindow> m_lastSlackHuddleWindow;
};
