/*
 * Turns microphone audio into a transcript and hands each update to a callback. Three kinds of
 * threads take part: a pool thread waits for the permissions, a serial executor starts and resets
 * the recognition, and the GUI thread stores the transcript and calls back. They meet in a shared
 * State, which queued work and recognition handlers can hold without keeping the SpeechRecognizer
 * itself alive. Errors take the same path as transcripts, as specially marked text.
 */
#include "capture/SpeechRecognizer.h"

#include "diagnostics/DescribedError.h"
#include "diagnostics/TextError.h"
#include "platform/audio/CaptureDeviceAuthorization.h"
#include "platform/mediafiles/MediaFactory.h"
#include "base/PlatformService.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <future>

namespace {

constexpr uint32_t tapBufferSize = 1024;

// Runs on the GUI thread, later, whatever thread asks.
template <typename Work>
void onGuiThread(Work &&work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Work>(work), Qt::QueuedConnection);
}

} // namespace

// What the actor owns, shared with the closures that outlive a call: the recognition's threads hold
// it weakly. `owner` is read and written on the GUI thread only; everything else on the executor.
struct SpeechRecognizer::State
{
    SpeechRecognizer *owner = nullptr;
    SerialExecutor *executor = nullptr;
    // Fetched once and const, so threads other than the executor may read the pointer too; null
    // when the platform offers no recognizer.
    SpeechRecognizerBackend *const recognizer = PlatformService<SpeechRecognizerBackend>::get();
    TranscriptCallback onTranscriptUpdate;
    std::shared_ptr<AudioInput> audioEngine;
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    std::shared_ptr<SpeechRecognitionTask> task;
};

QString SpeechRecognizer::message(RecognizerError error)
{
    switch (error) {
    case RecognizerError::nilRecognizer:
        return QStringLiteral("Can't initialize speech recognizer");
    case RecognizerError::notAuthorizedToRecognize:
        return QStringLiteral("Not authorized to recognize speech");
    case RecognizerError::notPermittedToRecord:
        return QStringLiteral("Not permitted to record audio");
    case RecognizerError::recognizerIsUnavailable:
        // Leaves the switch for the final return, which also covers a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("Recognizer is unavailable");
}

SpeechRecognizer::SpeechRecognizer(QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>()), m_executor(QStringLiteral("SpeechRecognizer"))
{
    m_state->owner = this;
    m_state->executor = &m_executor;
    SpeechRecognizerBackend *recognizer = m_state->recognizer;
    if (!recognizer) {
        // Publishing is queued, so the error arrives only once the event loop runs; a callback set
        // right after construction still receives it.
        publishError(RecognizerError::nilRecognizer);
        return;
    }
    // The check blocks while the user decides, so it runs on a pool thread. The future is kept for
    // the destructor to wait on.
    m_permissionCheck = QtConcurrent::run(checkPermissions, std::weak_ptr<State>(m_state), recognizer);
}

SpeechRecognizer::~SpeechRecognizer()
{
    // Cleared first: publications still queued for the GUI thread then find no owner and return
    // without touching this object.
    m_state->owner = nullptr;
    m_permissionCheck.waitForFinished();
    // Once the task is cancelled and the engine stopped, no recognition thread calls back.
    m_executor.sync([state = m_state] { resetRecognition(*state); });
}

// Asks for speech recognition first and looks at the microphone only when that is granted, so at
// most one error is published. Without a CaptureDeviceAuthorization service the check ends
// silently.
void SpeechRecognizer::checkPermissions(const std::weak_ptr<State> &state, SpeechRecognizerBackend *recognizer)
{
    if (!hasAuthorizationToRecognize(*recognizer)) {
        publishErrorMessage(state, message(RecognizerError::notAuthorizedToRecognize));
        return;
    }
    CaptureDeviceAuthorization *authorization = PlatformService<CaptureDeviceAuthorization>::get();
    if (!authorization)
        return;
    switch (authorization->audioAuthorizationStatus()) {
    case CaptureDeviceAuthorization::Status::authorized:
        return;
    case CaptureDeviceAuthorization::Status::notDetermined: {
        std::promise<void> answered;
        authorization->requestAudioAccess([&answered](bool) { answered.set_value(); });
        answered.get_future().wait();
        return;
    }
    case CaptureDeviceAuthorization::Status::denied:
    case CaptureDeviceAuthorization::Status::restricted:
        publishErrorMessage(state, message(RecognizerError::notPermittedToRecord));
        return;
    }
}

// Turns the callback into a return value by blocking, so it must not run on a thread the answer
// depends on. The callback has to come exactly once: without it the wait never ends, and a second
// set_value throws.
bool SpeechRecognizer::hasAuthorizationToRecognize(SpeechRecognizerBackend &recognizer)
{
    std::promise<SpeechRecognizerBackend::AuthorizationStatus> answer;
    recognizer.requestAuthorization([&answer](SpeechRecognizerBackend::AuthorizationStatus status) { answer.set_value(status); });
    return answer.get_future().get() == SpeechRecognizerBackend::AuthorizationStatus::authorized;
}

// Returns at once; the work waits its turn on the executor, so calls to begin and end take effect
// in the order they were made.
void SpeechRecognizer::beginTranscription()
{
    m_executor.async([state = m_state] { runRecognition(state); });
}

void SpeechRecognizer::endTranscription()
{
    m_executor.async([state = m_state] { resetRecognition(*state); });
}

void SpeechRecognizer::setOnTranscriptUpdate(TranscriptCallback callback)
{
    // Goes through the executor because publish reads the callback there; a publication that reads
    // it after this step uses the new one.
    m_executor.async([state = m_state, callback = std::move(callback)]() mutable { state->onTranscriptUpdate = std::move(callback); });
}

void SpeechRecognizer::runRecognition(const std::shared_ptr<State> &state)
{
    SpeechRecognizerBackend *recognizer = state->recognizer;
    if (!recognizer || !recognizer->isAvailable()) {
        publishErrorMessage(state, message(RecognizerError::recognizerIsUnavailable));
        return;
    }
    AudioEngine engine;
    try {
        engine = makeAudioEngine();
    } catch (const std::exception &error) {
        resetRecognition(*state);
        publishErrorMessage(state, describeError(error));
        return;
    }
    state->audioEngine = engine.input;
    state->request = engine.request;
    // The handler is called on the recognition's threads, so it leaves State's executor-bound
    // fields alone and stops the input through its own reference. Its hold on the state is weak
    // because the state owns the task, and a strong one could keep both alive.
    state->task = recognizer->recognitionTask(
        engine.request, [weakState = std::weak_ptr<State>(state), input = engine.input](
                            const std::optional<SpeechRecognizerBackend::Result> &result, const std::optional<QString> &error) {
            if (weakState.expired())
                return;
            // An error or a final result ends the listening, while a partial result lets it go on.
            // A result is published in either case, even beside an error.
            if (error || (result && result->isFinal)) {
                input->stop();
                input->removeTap();
            }
            if (result)
                publish(weakState, result->formattedString);
        });
}

SpeechRecognizer::AudioEngine SpeechRecognizer::makeAudioEngine()
{
    MediaFactory *factory = PlatformService<MediaFactory>::get();
    if (!factory)
        throw TextError(QStringLiteral("No audio input is available"));
    AudioEngine engine{factory->makeAudioInput(), std::make_shared<SpeechAudioBufferRecognitionRequest>()};
    engine.request->setShouldReportPartialResults(true);
    // The tap is in place before the input starts, so the first buffers already reach the request.
    // The closure shares ownership of the request, which therefore outlives a reset of the State
    // for as long as the tap holds it.
    engine.input->installTap(tapBufferSize, engine.input->inputFormat(),
                             [request = engine.request](const PcmBuffer &buffer, const AudioTime &) { request->appendAudioPcmBuffer(buffer); });
    engine.input->prepare();
    engine.input->start();
    return engine;
}

// Must run on the executor, which owns these fields. With nothing held it does nothing, so
// endTranscription may come twice or before any beginTranscription.
void SpeechRecognizer::resetRecognition(State &state)
{
    if (state.task)
        state.task->cancel();
    if (state.audioEngine)
        state.audioEngine->stop();
    state.audioEngine.reset();
    state.request.reset();
    state.task.reset();
}

void SpeechRecognizer::publishTranscript(const QString &transcript)
{
    publish(m_state, transcript);
}

void SpeechRecognizer::publishError(RecognizerError error)
{
    publishErrorMessage(m_state, message(error));
}

// An error replaces the transcript like any other text: "Recognizer is unavailable" becomes "<<
// Recognizer is unavailable >>".
void SpeechRecognizer::publishErrorMessage(const std::weak_ptr<State> &state, const QString &message)
{
    publish(state, QStringLiteral("<< ") + message + QStringLiteral(" >>"));
}

// Three hops: the transcript is stored on the GUI thread, the callback read on the executor, and
// called back on the GUI thread. Every hop is a FIFO queue, so publications keep their order.
void SpeechRecognizer::publish(const std::weak_ptr<State> &weakState, const QString &text)
{
    onGuiThread([weakState, text] {
        const std::shared_ptr<State> state = weakState.lock();
        if (!state || !state->owner)
            return;
        state->owner->m_transcript = text;
        // The owner is cleared on this same thread, so a non-null owner means that the
        // SpeechRecognizer and the executor inside it still exist.
        state->executor->async([weakState] {
            const std::shared_ptr<State> state = weakState.lock();
            if (!state)
                return;
            // The callback is copied on the executor but gets the transcript as it stands when
            // called, not `text`. If "a" and "b" are both stored before the first call, both calls
            // deliver "b".
            onGuiThread([weakState, callback = state->onTranscriptUpdate] {
                const std::shared_ptr<State> state = weakState.lock();
                if (state && state->owner && callback)
                    callback(state->owner->m_transcript);
            });
        });
    });
}
