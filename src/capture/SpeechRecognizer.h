#pragma once

#include "concurrency/SerialExecutor.h"
#include "platform/audio/AudioInput.h"
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"
#include "platform/speech/SpeechRecognizerBackend.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Turns the user's voice into text for the chat input: records the default microphone, feeds it to
// the speech recognizer and hands every transcript, partial ones included, to one callback on the
// GUI thread. Problems arrive the same way, as "<< message >>" in place of a transcript.
//
// An actor: the recognition state lives on the recognizer's own serial executor.
class SpeechRecognizer : public QObject
{
    Q_OBJECT

public:
    enum class RecognizerError { nilRecognizer, notAuthorizedToRecognize, notPermittedToRecord, recognizerIsUnavailable };
    static QString message(RecognizerError error);

    using TranscriptCallback = std::function<void(const QString &transcript)>;

    // Returns at once; checks the permissions in the background.
    explicit SpeechRecognizer(QObject *parent = nullptr);
    ~SpeechRecognizer() override;

    // GUI thread. Neither waits for the recognizer.
    void beginTranscription();
    void endTranscription();

    // The last published transcript or error notice. GUI thread.
    const QString &transcript() const { return m_transcript; }
    // Sets the callback on the recognizer's executor; it is then called on the GUI thread.
    void setOnTranscriptUpdate(TranscriptCallback callback);

    // From any thread; never waits.
    void publishTranscript(const QString &transcript);
    void publishError(RecognizerError error);

    // Asks for speech-recognition authorization and waits for the answer: call it off the GUI thread.
    static bool hasAuthorizationToRecognize(SpeechRecognizerBackend &recognizer);

private:
    struct State;
    struct AudioEngine
    {
        std::shared_ptr<AudioInput> input;
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    };

    static void publish(const std::weak_ptr<State> &state, const QString &text);
    static void publishErrorMessage(const std::weak_ptr<State> &state, const QString &message);
    static void checkPermissions(const std::weak_ptr<State> &state, SpeechRecognizerBackend *recognizer);
    static void runRecognition(const std::shared_ptr<State> &state);
    static void resetRecognition(State &state);
    static AudioEngine makeAudioEngine();

    QString m_transcript;
    std::shared_ptr<State> m_state;
    SerialExecutor m_executor;
    QFuture<void> m_permissionCheck;
};
