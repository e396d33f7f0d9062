#pragma once

#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A running recognition; its result handler is not called again once cancel() returns.
class SpeechRecognitionTask
{
public:
    virtual ~SpeechRecognitionTask() = default;
    virtual void cancel() = 0;
};

// Offline speech to text for the user's language.
class SpeechRecognizerBackend
{
public:
    enum class AuthorizationStatus { notDetermined, denied, restricted, authorized };

    struct Result
    {
        // The best transcription of everything heard so far.
        QString formattedString;
        bool isFinal = false;
    };
    // Called on the recognition's own thread: a result, an error text, or both absent never.
    using ResultHandler = std::function<void(const std::optional<Result> &result, const std::optional<QString> &error)>;

    virtual ~SpeechRecognizerBackend() = default;

    // Whether recognitions can run now.
    virtual bool isAvailable() = 0;
    virtual AuthorizationStatus authorizationStatus() = 0;
    // Where the platform asks the user, asks; hands the answer to `completion` on any thread.
    virtual void requestAuthorization(std::function<void(AuthorizationStatus)> completion) = 0;

    // Starts recognizing the request's audio. Results come until a final one or an error.
    virtual std::shared_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                                   ResultHandler resultHandler) = 0;
};
