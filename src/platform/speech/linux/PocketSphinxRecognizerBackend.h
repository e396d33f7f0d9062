#pragma once

#include "platform/speech/SpeechRecognizerBackend.h"

#include <QString>

// Offline US-English recognition with PocketSphinx and its packaged model. There is no permission
// to grant on Linux: recognition is authorized exactly when the model is installed.
class PocketSphinxRecognizerBackend final : public SpeechRecognizerBackend
{
public:
    struct Model
    {
        QString acousticModel;
        QString languageModel;
        QString dictionary;

        static Model installed();
    };

    explicit PocketSphinxRecognizerBackend(Model model = Model::installed());

    bool isAvailable() override;
    AuthorizationStatus authorizationStatus() override;
    void requestAuthorization(std::function<void(AuthorizationStatus)> completion) override;
    // A recognition goes on across pauses and ends with a final result when the request's audio ends.
    std::shared_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                           ResultHandler resultHandler) override;

private:
    Model m_model;
};
