#include "app/CorvaneApp.h"

#include "activity/ActivityRecorder.h"
#include "app/AppState.h"
#include "app/PermissionHelpers.h"
#include "base/PlatformService.h"
#include "capture/CaptureFiles.h"
#include "capture/PermissionsWindowPresenter.h"
#include "capture/ScreenRecorder.h"
#include "capture/ScreenshotCapturer.h"
#include "concurrency/DetachedTask.h"
#include "diagnostics/CorvaneUnauthenticatedError.h"
#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"
#include "diagnostics/TextError.h"
#include "platform/desktop/SavePanel.h"
#include "server/Authentication.h"
#include "server/ServerAPI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

void ignoreProgress(const DidSendBodyDataInfo &) {}

const QString sendSignature = QStringLiteral("sendMessagesToServerAndStreamResponse(_:)");
const QString appendSignature = QStringLiteral("appendMessage(text:screenshotURLs:isSuggestTools:clear:)");
constexpr double recompressionThresholdMiB = 4.0;

// The meeting lines go to standard error, outside the log categories.
void writePlainLog(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

QString meetingTypeName(MeetingType type)
{
    switch (type) {
    case MeetingType::zoom:
        return QStringLiteral("zoom");
    case MeetingType::google:
        return QStringLiteral("google");
    case MeetingType::slack:
        return QStringLiteral("slack");
    }
    return QString();
}

Message assistantMessage(std::optional<QList<MessageContentPart>> content,
                         std::optional<QList<ActionIntent>> actionIntents = std::nullopt)
{
    return Message{QUuid::createUuid(), MessageRole::Assistant, std::move(content), std::move(actionIntents), false};
}

Message textReply(const QString &text)
{
    return assistantMessage(QList<MessageContentPart>{MessageContentPart{MessageContentPart::Text{text}}});
}

template <typename T>
QVariant optionalToVariant(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant::fromValue(nullptr);
}

template <typename T>
std::optional<T> variantToOptional(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || !value.canConvert<T>())
        return std::nullopt;
    return value.value<T>();
}

} // namespace

CorvaneApp::CorvaneApp(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_appState(m_services.appState ? m_services.appState : &AppState::shared()),
      m_activityRecorder(m_services.activityRecorder ? m_services.activityRecorder : &ActivityRecorder::shared()),
      m_screenshotCapturer(new ScreenshotCapturer(this)),
      m_screenRecorder(new ScreenRecorder(m_services.recorderPermissionsWindow, this))
{
    installChangeReactions();
}

CorvaneApp::~CorvaneApp() = default;

// Each reaction compares the watched value with the one it saw last and runs only on a real change,
// never for the value present at installation. Queued, so that a handler runs after the change has
// been published, never inside the object that publishes it.
void CorvaneApp::installChangeReactions()
{
    m_lastRecorderState = m_screenRecorder->state();
    m_lastCompletedRecording = m_screenRecorder->completedRecording();
    m_lastCompletedScreenshot = m_screenshotCapturer->completedRecording();
    m_lastToggleChatCount = m_appState->toggleChatCount();
    m_lastToggleRecordingCount = m_appState->toggleRecordingCount();
    m_lastActivities = m_activityRecorder->activities();
    m_lastZoomMeetingWindow = m_activityRecorder->zoomMeetingWindow();
    m_lastGoogleMeetWindow = m_activityRecorder->googleMeetWindow();
    m_lastSlackHuddleWindow = m_activityRecorder->slackHuddleWindow();

    connect(m_screenRecorder, &ScreenRecorder::stateChanged, this, [this] {
        if (m_screenRecorder->state() == m_lastRecorderState)
            return;
        m_lastRecorderState = m_screenRecorder->state();
        onScreenRecorderStateChange();
    }, Qt::QueuedConnection);
    connect(m_screenRecorder, &ScreenRecorder::completedRecordingChanged, this, [this] {
        if (m_screenRecorder->completedRecording() == m_lastCompletedRecording)
            return;
        m_lastCompletedRecording = m_screenRecorder->completedRecording();
        handleCompletedRecording();
    }, Qt::QueuedConnection);
    connect(m_screenshotCapturer, &ScreenshotCapturer::completedRecordingChanged, this, [this] {
        if (m_screenshotCapturer->completedRecording() == m_lastCompletedScreenshot)
            return;
        m_lastCompletedScreenshot = m_screenshotCapturer->completedRecording();
        addCompletedScreenshot();
    }, Qt::QueuedConnection);
    connect(m_appState, &AppState::toggleChatCountChanged, this, [this] {
        if (m_appState->toggleChatCount() == m_lastToggleChatCount)
            return;
        m_lastToggleChatCount = m_appState->toggleChatCount();
        onToggleChat();
    }, Qt::QueuedConnection);
    connect(m_appState, &AppState::toggleRecordingCountChanged, this, [this] {
        if (m_appState->toggleRecordingCount() == m_lastToggleRecordingCount)
            return;
        m_lastToggleRecordingCount = m_appState->toggleRecordingCount();
        onToggleRecording();
    }, Qt::QueuedConnection);
    connect(m_activityRecorder, &ActivityRecorder::activitiesChanged, this, [this] {
        if (m_activityRecorder->activities() == m_lastActivities)
            return;
        m_lastActivities = m_activityRecorder->activities();
        updateCurrentActivity();
    }, Qt::QueuedConnection);

    const auto reactToMeetingWindow = [this](MeetingType type, std::optional<ShareableWindow> &lastSeen) {
        const std::optional<ShareableWindow> current = m_activityRecorder->meetingWindow(type);
        if (current == lastSeen)
            return;
        const std::optional<ShareableWindow> previous = std::exchange(lastSeen, current);
        onChangeMeetingWindow(type, previous, current);
    };
    connect(m_activityRecorder, &ActivityRecorder::zoomMeetingWindowChanged, this, [this, reactToMeetingWindow] {
        reactToMeetingWindow(MeetingType::zoom, m_lastZoomMeetingWindow);
    }, Qt::QueuedConnection);
    connect(m_activityRecorder, &ActivityRecorder::googleMeetWindowChanged, this, [this, reactToMeetingWindow] {
        reactToMeetingWindow(MeetingType::google, m_lastGoogleMeetWindow);
    }, Qt::QueuedConnection);
    connect(m_activityRecorder, &ActivityRecorder::slackHuddleWindowChanged, this, [this, reactToMeetingWindow] {
        reactToMeetingWindow(MeetingType::slack, m_lastSlackHuddleWindow);
    }, Qt::QueuedConnection);
}

// ---- Properties ----

void CorvaneApp::setInputValue(const QString &value)
{
    if (value == m_inputValue)
        return;
    m_inputValue = value;
    emit inputValueChanged();
}

void CorvaneApp::setScreenshotUrls(const QList<QUrl> &urls)
{
    if (urls == m_screenshotUrls)
        return;
    m_screenshotUrls = urls;
    emit screenshotUrlsChanged();
}

void CorvaneApp::setMessages(const QList<Message> &messages)
{
    if (messages == m_messages)
        return;
    m_messages = messages;
    emit messagesChanged();
}

void CorvaneApp::setStreamingMessage(const std::optional<Message> &message)
{
    if (message == m_streamingMessage)
        return;
    m_streamingMessage = message;
    emit streamingMessageChanged();
}

void CorvaneApp::setIsSubmitting(bool isSubmitting)
{
    if (isSubmitting == m_isSubmitting)
        return;
    m_isSubmitting = isSubmitting;
    emit isSubmittingChanged();
}

void CorvaneApp::setCurrentActivity(const std::optional<Activity> &activity)
{
    if (activity == m_currentActivity)
        return;
    m_currentActivity = activity;
    emit currentActivityChanged();
}

void CorvaneApp::setActionResults(const ActionResultMap &results)
{
    m_actionResults = results;
    emit actionResultsChanged();
}

void CorvaneApp::setIntegrationSpecs(const IntegrationSpecMap &specs)
{
    m_integrationSpecs = specs;
    emit integrationSpecsChanged();
}

void CorvaneApp::setIsMenuPresented(bool presented)
{
    if (presented == m_isMenuPresented)
        return;
    m_isMenuPresented = presented;
    emit isMenuPresentedChanged();
}

void CorvaneApp::setIsThreadPresented(bool presented)
{
    if (presented == m_isThreadPresented)
        return;
    m_isThreadPresented = presented;
    emit isThreadPresentedChanged();
}

void CorvaneApp::setIsRecordingToolbarPresented(bool presented)
{
    if (presented == m_isRecordingToolbarPresented)
        return;
    m_isRecordingToolbarPresented = presented;
    emit isRecordingToolbarPresentedChanged();
}

void CorvaneApp::setCurrentMeetingTarget(const std::optional<ScreenRecordingTarget> &target)
{
    if (target == m_currentMeetingTarget)
        return;
    m_currentMeetingTarget = target;
    emit currentMeetingTargetChanged();
}

// States carry actions, which do not compare: every write is a change.
void CorvaneApp::setRecordingState(const RecordingState &state)
{
    m_recordingState = state;
    emit recordingStateChanged();
}

QString CorvaneApp::recordingStateName() const
{
    return std::visit(
        [](const auto &value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, RecordingState::Recording>)
                return QStringLiteral("recording");
            else if constexpr (std::is_same_v<Case, RecordingState::CreatingCapture>)
                return QStringLiteral("creatingCapture");
            else if constexpr (std::is_same_v<Case, RecordingState::Uploading>)
                return QStringLiteral("uploading");
            else if constexpr (std::is_same_v<Case, RecordingState::MarkingCaptureComplete>)
                return QStringLiteral("markingCaptureComplete");
            else
                return QStringLiteral("notRecording");
        },
        m_recordingState.value);
}

QDateTime CorvaneApp::recordingStartedAt() const
{
    const auto *recording = m_recordingState.as<RecordingState::Recording>();
    return recording ? recording->startedAt : QDateTime();
}

QVariant CorvaneApp::uploadProgress() const
{
    const auto *uploading = m_recordingState.as<RecordingState::Uploading>();
    if (!uploading || !uploading->progress || uploading->progress->totalUnitCount <= 0)
        return QVariant();
    return double(uploading->progress->completedUnitCount) / double(uploading->progress->totalUnitCount);
}

QVariant CorvaneApp::streamingMessageVariant() const
{
    return optionalToVariant(m_streamingMessage);
}

void CorvaneApp::setStreamingMessageVariant(const QVariant &value)
{
    setStreamingMessage(variantToOptional<Message>(value));
}

QVariant CorvaneApp::currentActivityVariant() const
{
    return optionalToVariant(m_currentActivity);
}

void CorvaneApp::setCurrentActivityVariant(const QVariant &value)
{
    setCurrentActivity(variantToOptional<Activity>(value));
}

QVariant CorvaneApp::currentMeetingTargetVariant() const
{
    return optionalToVariant(m_currentMeetingTarget);
}

void CorvaneApp::setCurrentMeetingTargetVariant(const QVariant &value)
{
    setCurrentMeetingTarget(variantToOptional<ScreenRecordingTarget>(value));
}

QObject *CorvaneApp::screenshotCapturerObject() const
{
    return m_screenshotCapturer;
}

QObject *CorvaneApp::screenRecorderObject() const
{
    return m_screenRecorder;
}

QVariantMap CorvaneApp::menuViewProperties()
{
    return {
        {QStringLiteral("core"), QVariant::fromValue<QObject *>(this)},
        {QStringLiteral("appState"), QVariant::fromValue<QObject *>(m_appState)},
        {QStringLiteral("screenRecorder"), QVariant::fromValue<QObject *>(m_screenRecorder)},
        {QStringLiteral("screenshotCapturer"), QVariant::fromValue<QObject *>(m_screenshotCapturer)},
        {QStringLiteral("meetingTargetId"), 1},
        {QStringLiteral("dismissedMeetingTargetId"), 0},
    };
}

ViewDescription CorvaneApp::threadViewDescription()
{
    return {QStringLiteral("Corvane.Thread"), QStringLiteral("ThreadView"),
            {{QStringLiteral("core"), QVariant::fromValue<QObject *>(this)},
             {QStringLiteral("screenshotCapturer"), QVariant::fromValue<QObject *>(m_screenshotCapturer)}}};
}

ViewDescription CorvaneApp::recordingToolbarViewDescription()
{
    return {QStringLiteral("Corvane.Shell"), QStringLiteral("RecordingToolbarView"),
            {{QStringLiteral("core"), QVariant::fromValue<QObject *>(this)}}};
}

// Unstructured tasks start on a later turn of the event loop, after the handler that made them.
void CorvaneApp::startTask(std::function<QCoro::Task<void>()> makeTask)
{
    startDetachedTaskOnMainThread([self = QPointer<CorvaneApp>(this), makeTask = std::move(makeTask)]()
                                      -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await makeTask();
    }, loggerCategory);
}

// ---- Chat: submission ----

void CorvaneApp::requestSubmit(bool isSuggestTools)
{
    if (m_streamingMessage)
        return;
    startTask([this, isSuggestTools] { return submit(isSuggestTools); });
}

QCoro::Task<void> CorvaneApp::submit(bool isSuggestTools)
{
    setIsSubmitting(true);
    const QString submittedText = m_inputValue;
    const QList<QUrl> submittedScreenshots = m_screenshotUrls;
    bool failed = false;
    try {
        if (!m_inputValue.isEmpty() || !m_screenshotUrls.isEmpty())
            co_await appendMessage(m_inputValue, m_screenshotUrls, isSuggestTools, false);
        setInputValue(QString());
        setScreenshotUrls({});
        co_await sendMessagesToServerAndStreamResponse(isSuggestTools);
    } catch (const std::exception &) {
        // The account link has started already; the user gets the input back.
        failed = true;
    }
    if (failed) {
        setInputValue(submittedText);
        setScreenshotUrls(submittedScreenshots);
    }
    setIsSubmitting(false);
}

QCoro::Task<void> CorvaneApp::appendMessage(QString text, QList<QUrl> screenshotURLs, bool isSuggestTools, bool clear)
{
    QList<MessageContentPart> content;
    if (!text.isEmpty())
        content.append(MessageContentPart{MessageContentPart::Text{text}});

    for (const QUrl &screenshot : screenshotURLs) {
        bool unauthenticated = false;
        std::optional<QString> failure;
        try {
            const QFileInfo attributes(screenshot.toLocalFile());
            if (!attributes.exists())
                throw TextError(QStringLiteral("The file ") + screenshot.toLocalFile() + QStringLiteral(" does not exist"));
            std::optional<QUrl> recompressed;
            if (double(attributes.size()) / 1048576.0 > recompressionThresholdMiB) {
                recompressed = QUrl::fromLocalFile(QDir::temp().filePath(
                    QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png")));
                compressImage(screenshot, *recompressed);
            }
            const QUrl upload = recompressed.value_or(screenshot);
            const PostRawUploadResponse uploaded = co_await ServerAPI::postRawUpload(upload, QStringLiteral("image/png"), ignoreProgress);
            content.append(MessageContentPart{MessageContentPart::Image{uploaded.url, screenshot, uploaded.urlText}});
            if (recompressed)
                QFile::remove(recompressed->toLocalFile());
        } catch (const CorvaneUnauthenticatedError &) {
            unauthenticated = true;
        } catch (const std::exception &error) {
            failure = describeError(error);
        }

        if (unauthenticated) {
            co_await deleteAccessTokenAndLinkAccount(appendSignature);
            throw CorvaneUnauthenticatedError();
        }
        if (failure) {
            Log::report(appendSignature + QStringLiteral(" postRawUpload failed ") + *failure, loggerCategory, true);
            try {
                saveRecordingWithPanel(screenshot, failure);
            } catch (const std::exception &error) {
                Log::report(appendSignature + QStringLiteral(" failed to save file to user-specified location ")
                                + describeError(error),
                            loggerCategory, false);
            }
        }
    }

    const Message message{QUuid::createUuid(), MessageRole::User, content, std::nullopt, isSuggestTools};
    if (clear)
        setMessages({message});
    else
        setMessages(m_messages + QList<Message>{message});
}

QString CorvaneApp::suggestedSaveFileName(const QUrl &url, const QDateTime &now)
{
    QString date = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    date.replace(u':', u'.');
    return QStringLiteral("Recording ") + date + u'.' + QFileInfo(url.path()).suffix();
}

void CorvaneApp::saveRecordingWithPanel(const QUrl &url, const std::optional<QString> &uploadError)
{
    const QString choose = QStringLiteral("Choose a location to save your recording");
    const QString message = uploadError
        ? QStringLiteral("An error occurred while uploading: ") + *uploadError + QStringLiteral("\n\n") + choose
        : choose;
    SavePanel *panel = PlatformService<SavePanel>::get();
    if (!panel)
        return;
    const std::optional<QUrl> destination =
        panel->runModal(suggestedSaveFileName(url, QDateTime::currentDateTimeUtc()), message);
    if (!destination)
        return;
    const QString destinationPath = destination->toLocalFile();
    QFile::remove(destinationPath);
    QFile source(url.toLocalFile());
    if (!source.copy(destinationPath))
        throw TextError(QStringLiteral("Cannot copy ") + url.toLocalFile() + QStringLiteral(" to ") + destinationPath
                        + QStringLiteral(": ") + source.errorString());
}

void CorvaneApp::toggleChatVisibility()
{
    if (!m_threadView) {
        Log::report(QStringLiteral("toggleChatVisibility() threadView was unexpectedly nil"), loggerCategory, false);
        return;
    }
    m_threadView->setAlphaValue(m_isThreadHidden ? 1.0 : 0.0);
    m_isThreadHidden = !m_isThreadHidden;
}

// The link starts whatever the keychain does with the refused token: a failed removal is reported.
QCoro::Task<void> CorvaneApp::deleteAccessTokenAndLinkAccount(QString signature)
{
    std::optional<QString> failure;
    try {
        co_await Authentication::deleteAccessToken();
    } catch (const std::exception &error) {
        failure = describeError(error);
    }
    if (failure)
        Log::report(signature + QStringLiteral(" failed to delete the access token ") + *failure, loggerCategory, true);
    Authentication::linkAccount();
}

// ---- Chat: the reply ----

void CorvaneApp::appendStreamingDelta(QString &replyText, const QString &character)
{
    replyText += character;
    setStreamingMessage(textReply(replyText));
}

ServerAPI::CharacterHandler CorvaneApp::streamingDeltaHandler(QString &replyText)
{
    return [this, &replyText](const QString &character) { appendStreamingDelta(replyText, character); };
}

QCoro::Task<void> CorvaneApp::sendMessagesToServerAndStreamResponse(bool isSuggestTools)
{
    if (m_streamingMessage) {
        Log::report(sendSignature
                        + QStringLiteral(" expected streamingMessage to be nil; were we called before the previous message finished?"),
                    loggerCategory, true);
        co_return;
    }
    setStreamingMessage(textReply(QString()));

    bool unauthenticated = false;
    try {
        if (isSuggestTools) {
            IntegrationSpecMap specs = co_await ServerAPI::getIntegrationSpecs();
            setIntegrationSpecs(specs);
            const ResponseWithToolCalls response =
                co_await ServerAPI::postThreadWithTools(m_messages, m_currentActivity);
            std::optional<QList<MessageContentPart>> content;
            if (response.message.content)
                content = QList<MessageContentPart>{MessageContentPart{MessageContentPart::Text{*response.message.content}}};
            setStreamingMessage(assistantMessage(std::move(content), response.actionIntents));
        } else {
            QString replyText;
            const ServerAPI::CharacterHandler onCharacter = streamingDeltaHandler(replyText);
            co_await ServerAPI::postThread(m_messages, m_currentActivity, onCharacter);
        }
    } catch (const CorvaneUnauthenticatedError &) {
        unauthenticated = true;
    } catch (const std::exception &error) {
        Log::report(sendSignature + QStringLiteral(" postThread failed ") + describeError(error), loggerCategory, true);
    }

    if (unauthenticated) {
        // Cleared first: a reply left set would refuse every later submission.
        setStreamingMessage(std::nullopt);
        co_await deleteAccessTokenAndLinkAccount(sendSignature);
        throw CorvaneUnauthenticatedError();
    }

    if (!m_streamingMessage) {
        Log::report(sendSignature + QStringLiteral(" streamingMessage was unexpectedly nil after postThread returned"),
                    loggerCategory, false);
        co_return;
    }
    setMessages(m_messages + QList<Message>{*m_streamingMessage});
    setStreamingMessage(std::nullopt);
}

// ---- Action intents ----

void CorvaneApp::requestExecuteActionIntent(const ActionIntent &intent)
{
    startTask([this, intent] { return executeActionIntent(intent); });
}

void CorvaneApp::setActionResult(const QUuid &clientID, const ActionResult &result)
{
    m_actionResults.insert(clientID, result);
    emit actionResultsChanged();
}

QCoro::Task<void> CorvaneApp::executeActionIntent(ActionIntent intent)
{
    setActionResult(intent.clientID, ActionResult{ActionResult::Loading{}});
    try {
        JSONValue::Object result = co_await ServerAPI::executeAction(intent);
        setActionResult(intent.clientID, ActionResult{ActionResult::Success{std::move(result)}});
    } catch (const CorvaneUnauthenticatedError &) {
        setActionResult(intent.clientID,
                        ActionResult{ActionResult::Failure{QStringLiteral("This integration has not been configured yet")}});
    } catch (const std::exception &error) {
        setActionResult(intent.clientID, ActionResult{ActionResult::Failure{describeError(error)}});
    }
}

// ---- Panels and toggles ----

void CorvaneApp::onToggleChat()
{
    m_activityRecorder->refreshCurrentActivity();
    if (m_isThreadPresented) {
        if (m_threadView)
            m_threadView->orderOut();
        setIsThreadPresented(false);
        return;
    }
    if (PermissionHelpers::hasAllPermissions()) {
        showThread();
        setIsThreadPresented(true);
        return;
    }
    if (m_services.permissionsWindow)
        m_services.permissionsWindow->showPermissionsWindow();
}

void CorvaneApp::showThread()
{
    if (!m_threadView) {
        m_threadView = m_services.panelFactory->createPanel({false, 400, 80}, threadViewDescription(),
                                                            [self = QPointer<CorvaneApp>(this)] {
                                                                if (self)
                                                                    self->setIsThreadPresented(false);
                                                            });
    }
    m_threadView->makeKeyAndOrderFront();
}

void CorvaneApp::updateCurrentActivity()
{
    const std::deque<Activity> &activities = m_activityRecorder->activities();
    setCurrentActivity(activities.empty() ? std::nullopt : std::optional<Activity>(activities.back()));
}

// ---- Recordings ----

void CorvaneApp::onScreenRecorderStateChange()
{
    switch (m_screenRecorder->state().value()) {
    case ScreenRecorderState::Case::recording:
        showRecordingToolbar();
        setIsRecordingToolbarPresented(true);
        break;
    case ScreenRecorderState::Case::stopping:
        setRecordingState(RecordingState{RecordingState::MarkingCaptureComplete{[] {}}});
        break;
    case ScreenRecorderState::Case::notRecording:
        break;
    }
}

void CorvaneApp::showRecordingToolbar()
{
    if (m_recordingToolbarView) {
        m_recordingToolbarView->makeKeyAndOrderFront();
        return;
    }
    const QPointer<CorvaneApp> self(this);
    setRecordingState(RecordingState{RecordingState::Recording{
        QDateTime::currentDateTime(),
        [self] {
            if (self)
                self->stopRecordingFromToolbar();
        },
        [self] {
            if (self)
                self->trashRecordingFromToolbar();
        }}});
    m_recordingToolbarView = m_services.panelFactory->createPanel({true, 170, 50}, recordingToolbarViewDescription(),
                                                                  [self] {
                                                                      if (self)
                                                                          self->setIsRecordingToolbarPresented(false);
                                                                  });
    m_recordingToolbarView->makeKeyAndOrderFront();
}

void CorvaneApp::hideRecordingToolbar()
{
    if (!m_isRecordingToolbarPresented)
        return;
    if (m_recordingToolbarView)
        m_recordingToolbarView->orderOut();
    m_recordingToolbarView.reset();
    setIsRecordingToolbarPresented(false);
}

void CorvaneApp::stopRecording()
{
    if (const auto *recording = m_recordingState.as<RecordingState::Recording>(); recording && recording->stop)
        recording->stop();
}

void CorvaneApp::trashRecording()
{
    if (const auto *recording = m_recordingState.as<RecordingState::Recording>(); recording && recording->trash)
        recording->trash();
}

void CorvaneApp::stopRecordingFromToolbar()
{
    startTask([this] { return m_screenRecorder->stop(); });
}

void CorvaneApp::trashRecordingFromToolbar()
{
    startTask([this] { return m_screenRecorder->stop(); });
    m_shouldTrashRecording = true;
}

void CorvaneApp::startCapture(const QVariant &target)
{
    const std::optional<ScreenRecordingTarget> recordingTarget = variantToOptional<ScreenRecordingTarget>(target);
    if (!recordingTarget) {
        Log::report(QStringLiteral("startCapture(target:) was given no capture target"), loggerCategory, false);
        return;
    }
    startTask([this, target = *recordingTarget] { return m_screenRecorder->startCapture(target); });
}

void CorvaneApp::handleCompletedRecording()
{
    const std::optional<CompletedRecordingInfo> &completed = m_screenRecorder->completedRecording();
    if (!completed)
        return;
    if (m_shouldTrashRecording) {
        setRecordingState(RecordingState{});
        m_shouldTrashRecording = false;
    } else {
        startTask([this, info = *completed] { return uploadCompletedRecording(info); });
    }
    hideRecordingToolbar();
    setRecordingState(RecordingState{});
}

// The upload goes on in the background after capture creation; when it gives up, the user is
// offered to save the recording elsewhere (its file stays in Documents either way). The handlers
// are made outside the coroutine: GCC 12 mishandles lambda captures made inside one.
QCoro::Task<void> CorvaneApp::uploadCompletedRecording(CompletedRecordingInfo info)
{
    const ServerAPI::StateSetter setState = recordingStateSetter();
    const ServerAPI::UploadFailureHandler uploadFailed = uploadFailureHandler(info.recordingURL);
    const RecordingState::Action cancel = [] {};
    co_await ServerAPI::uploadRecording(info.recordingURL, info.contentType, cancel, setState, uploadFailed);
}

ServerAPI::StateSetter CorvaneApp::recordingStateSetter()
{
    // An upload runs on after its toolbar closed; a later recording's toolbar keeps its own state,
    // or it would lose its time and its Stop and trash buttons to the earlier upload's progress.
    return [self = QPointer<CorvaneApp>(this)](const RecordingState &state) {
        if (self && !self->m_recordingState.as<RecordingState::Recording>())
            self->setRecordingState(state);
    };
}

ServerAPI::UploadFailureHandler CorvaneApp::uploadFailureHandler(const QUrl &recordingURL)
{
    return [self = QPointer<CorvaneApp>(this), recordingURL](const QString &description) {
        if (!self)
            return;
        self->startTask([self, recordingURL, description]() -> QCoro::Task<void> {
            self->offerToSaveRecording(recordingURL, description);
            co_return;
        });
    };
}

void CorvaneApp::offerToSaveRecording(const QUrl &url, const QString &uploadError)
{
    try {
        saveRecordingWithPanel(url, uploadError);
    } catch (const std::exception &error) {
        Log::report(QStringLiteral("uploadCompletedRecording(_:) failed to save file to user-specified location ")
                        + describeError(error),
                    loggerCategory, false);
    }
}

void CorvaneApp::onToggleRecording()
{
    if (m_isRecordingToolbarPresented) {
        startTask([this] { return m_screenRecorder->stop(); });
        hideRecordingToolbar();
        return;
    }
    if (PermissionHelpers::hasAllPermissions()) {
        startTask([this] { return m_screenRecorder->startCapture(ScreenRecordingTarget::showPicker()); });
        return;
    }
    if (m_services.permissionsWindow)
        m_services.permissionsWindow->showPermissionsWindow();
}

void CorvaneApp::addCompletedScreenshot()
{
    const std::optional<CompletedRecordingInfo> &completed = m_screenshotCapturer->completedRecording();
    if (!completed)
        return;
    setScreenshotUrls(m_screenshotUrls + QList<QUrl>{completed->recordingURL});
    if (m_threadView)
        m_threadView->makeKeyAndOrderFront();
}

// ---- Meetings ----

void CorvaneApp::onChangeMeetingWindow(MeetingType type, const std::optional<ShareableWindow> &oldWindow,
                                       const std::optional<ShareableWindow> &newWindow)
{
    const QString signature = QStringLiteral("onChangeMeetingWindow(type:)");
    if (!oldWindow && newWindow) {
        writePlainLog(signature + QStringLiteral(": started meeting type=") + meetingTypeName(type));
        setCurrentMeetingTarget(type == MeetingType::slack ? ScreenRecordingTarget::showPickerAndDisallowWindow(*newWindow)
                                                           : ScreenRecordingTarget::window(*newWindow));
        setIsMenuPresented(true);
    } else if (oldWindow && !newWindow) {
        writePlainLog(signature + QStringLiteral(": left meeting type=") + meetingTypeName(type));
        setCurrentMeetingTarget(std::nullopt);
    }
}
