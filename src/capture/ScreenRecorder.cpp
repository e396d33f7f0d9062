#include "capture/ScreenRecorder.h"

#include "capture/CaptureFiles.h"
#include "capture/CaptureTargetPicking.h"
#include "concurrency/DetachedTask.h"
#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"
#include "base/PlatformService.h"
#include "platform/screen/ShareableContent.h"

#include <QPointer>

ScreenRecorder::ScreenRecorder(PermissionsWindowPresenter *permissionsWindow, QObject *parent)
    : QObject(parent), m_screenContentPicker(PlatformService<ContentSharingPicker>::get()), m_permissionsWindow(permissionsWindow)
{
}

ScreenRecorder::~ScreenRecorder()
{
    CaptureTargetPicking::forgetPicks(this);
    if (m_screenContentPicker)
        m_screenContentPicker->removeObserver(this);
}

QCoro::Task<bool> ScreenRecorder::canRecord()
{
    ShareableContent *content = PlatformService<ShareableContent>::get();
    if (!content || !content->hasScreenCaptureAccess())
        co_return false;
    try {
        content->current({.excludeDesktopWindows = false, .onScreenWindowsOnly = true});
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> ScreenRecorder::startCapture(ScreenRecordingTarget target)
{
    if (m_screenContentPicker)
        m_screenContentPicker->addObserver(this);

    const bool permitted = co_await canRecord();
    if (!permitted) {
        if (m_permissionsWindow)
            m_permissionsWindow->showPermissionsWindow();
        co_return;
    }
    if (m_state.value() != ScreenRecorderState::Case::notRecording || m_isStarting)
        co_return;

    setCompletedRecording(std::nullopt);

    if (std::optional<ContentFilter> filter = CaptureTargetPicking::contentFilter(target)) {
        co_await startCapture(std::move(*filter));
        co_return;
    }
    if (m_screenContentPicker)
        CaptureTargetPicking::presentPicker(*m_screenContentPicker, target, CaptureTargetPicking::DisallowedWindowModes::untouched, this);
}

QCoro::Task<void> ScreenRecorder::startCapture(ContentFilter filter)
{
    // A picker choice that arrives while an engine runs or is being made would start a second one.
    if (m_state.value() != ScreenRecorderState::Case::notRecording || m_isStarting) {
        Log::info(QStringLiteral("startCapture(filter:) ignored while a recording is under way"), m_loggerCategory);
        co_return;
    }
    if (m_screenContentPicker)
        m_screenContentPicker->setActive(false);

    const QUrl url = prepareCaptureFile(QStringLiteral("mp4"), QStringLiteral("video"), m_loggerCategory);
    m_inProgressRecordingURL = url;

    m_isStarting = true;
    // The engine is made and started on the pool; the recorder may be gone when that ends.
    const QPointer<ScreenRecorder> self(this);
    std::shared_ptr<CaptureEngine> engine;
    try {
        engine = co_await CaptureEngine::create(url, filter);
        if (!self)
            co_return;
        co_await engine->start();
    } catch (...) {
        if (!self)
            co_return;
        m_isStarting = false;
        Log::report(QStringLiteral("startCapture(filter:) captureEngine.start failed: ") + describeError(std::current_exception()),
                    m_loggerCategory, false);
        setState(ScreenRecorderState::notRecording());
        co_return;
    }
    if (!self)
        co_return;
    m_isStarting = false;

    engine->setDelegate(this);
    m_captureEngine = std::move(engine);
    setState(ScreenRecorderState::recording());
}

QCoro::Task<void> ScreenRecorder::stop()
{
    if (m_state.value() != ScreenRecorderState::Case::recording)
        co_return;
    setState(ScreenRecorderState::stopping());
    if (m_screenContentPicker) {
        m_screenContentPicker->setActive(false);
        m_screenContentPicker->removeObserver(this);
    }

    const std::shared_ptr<CaptureEngine> engine = m_captureEngine;
    const QPointer<ScreenRecorder> self(this);
    try {
        co_await engine->stop();
    } catch (...) {
        if (!self)
            co_return;
        Log::report(QStringLiteral("stop() stopping captureEngine failed: ") + describeError(std::current_exception()),
                    m_loggerCategory, false);
        releaseEngine(engine);
        setState(ScreenRecorderState::notRecording());
        co_return;
    }
    if (!self)
        co_return;
    releaseEngine(engine);
    setState(ScreenRecorderState::notRecording());
}

void ScreenRecorder::contentSharingPickerDidUpdate(ContentSharingPicker &picker, const ContentFilter &filter)
{
    // A pick presented for a screenshot reaches this recorder too while it is registered.
    if (!CaptureTargetPicking::takePick(picker, this))
        return;
    startDetachedTaskOnMainThread(
        [self = QPointer(this), filter]() -> QCoro::Task<void> {
            if (self)
                co_await self->startCapture(filter);
        },
        m_loggerCategory);
}

void ScreenRecorder::contentSharingPickerDidCancel(ContentSharingPicker &picker)
{
    if (!CaptureTargetPicking::takePick(picker, this))
        return;
    startDetachedTaskOnMainThread(
        [self = QPointer(this)]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            // The pick is over: as the screenshot capturer does, leave the picker until the next one.
            if (self->m_screenContentPicker) {
                self->m_screenContentPicker->setActive(false);
                self->m_screenContentPicker->removeObserver(self);
            }
            co_await self->stop();
        },
        m_loggerCategory);
}

void ScreenRecorder::contentSharingPickerStartDidFail(const QString &error)
{
    Log::report(QStringLiteral("contentSharingPickerStartDidFailWithError(_:)") + u' ' + error, m_loggerCategory, false);
}

void ScreenRecorder::captureEngineDidChangeState(CaptureEngine &engine, const CaptureEngineState &state)
{
    using Case = CaptureEngineState::Case;
    switch (state.value()) {
    case Case::recording:
        return;
    case Case::notRecording:
        // A stop that ended without a recording, also one the engine began by itself when its
        // stream stopped: nothing else would bring the recorder back.
        startDetachedTaskOnMainThread(
            [self = QPointer(this), reporting = engine.weak_from_this()]() -> QCoro::Task<void> {
                if (!self || !self->isCurrentEngine(reporting))
                    co_return;
                self->m_captureEngine.reset();
                if (self->m_state.value() != ScreenRecorderState::Case::notRecording)
                    self->setState(ScreenRecorderState::notRecording());
            },
            m_loggerCategory);
        return;
    case Case::completed:
        startDetachedTaskOnMainThread(
            [self = QPointer(this), reporting = engine.weak_from_this(), info = *state.completedRecording()]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                co_await self->stop();
                if (!self)
                    co_return;
                // An engine that stopped by itself is done as well; its files go with it.
                if (self->isCurrentEngine(reporting))
                    self->m_captureEngine.reset();
                Log::info(QStringLiteral("captureEngineDidChangeState(_:state:) recording completed; saved to URL ") +
                              info.recordingURL.toString(),
                          self->m_loggerCategory);
                self->setState(ScreenRecorderState::notRecording());
                self->setCompletedRecording(info);
            },
            m_loggerCategory);
        return;
    default:
        startDetachedTaskOnMainThread(
            [self = QPointer(this), reporting = engine.weak_from_this(), state]() -> QCoro::Task<void> {
                // A stage applied after the stop has already ended, or one of an engine that is no
                // longer this recorder's, would leave the recorder in stopping.
                if (self && self->isCurrentEngine(reporting) && self->m_state.value() != ScreenRecorderState::Case::notRecording)
                    self->setState(ScreenRecorderState::stopping(state));
                co_return;
            },
            m_loggerCategory);
    }
}

void ScreenRecorder::releaseEngine(const std::shared_ptr<CaptureEngine> &engine)
{
    // A stopped engine still holds its temporary files and audio spools open.
    if (m_captureEngine == engine)
        m_captureEngine.reset();
}

bool ScreenRecorder::isCurrentEngine(const std::weak_ptr<CaptureEngine> &engine) const
{
    // By owner, not by address: a new engine may take the place of one that reported earlier.
    return m_captureEngine && !engine.owner_before(m_captureEngine) && !m_captureEngine.owner_before(engine);
}

void ScreenRecorder::setState(ScreenRecorderState state)
{
    m_state = std::move(state);
    emit stateChanged();
}

void ScreenRecorder::setCompletedRecording(std::optional<CompletedRecordingInfo> info)
{
    m_completedRecording = std::move(info);
    emit completedRecordingChanged();
}
