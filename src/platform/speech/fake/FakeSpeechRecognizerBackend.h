#pragma once

#include "platform/speech/SpeechRecognizerBackend.h"

#include <QObject>

#include <mutex>
#include <vector>

// A recognizer that a test scripts: availability, authorization, and results or errors delivered
// to the latest recognition when the test says so.
class FakeSpeechRecognizerBackend : public QObject, public SpeechRecognizerBackend
{
    Q_OBJECT

public:
    void setAvailable(bool available);
    void setAuthorizationStatus(AuthorizationStatus status);

    // Calls the latest recognition's handler, unless it was cancelled.
    void deliverResult(const QString &transcript, bool isFinal);
    void deliverError(const QString &error);

    int recognitionCount() const;
    int cancelledCount() const;
    int authorizationRequestCount() const;
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> latestRequest() const;

    bool isAvailable() override;
    AuthorizationStatus authorizationStatus() override;
    void requestAuthorization(std::function<void(AuthorizationStatus)> completion) override;
    std::shared_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                           ResultHandler resultHandler) override;

signals:
    // On the thread that asked for the recognition.
    void recognitionStarted();

private:
    class Task;

    void deliver(const std::optional<Result> &result, const std::optional<QString> &error);

    mutable std::mutex m_mutex;
    bool m_available = true;
    AuthorizationStatus m_status = AuthorizationStatus::authorized;
    int m_authorizationRequests = 0;
    std::vector<std::shared_ptr<Task>> m_tasks;
};
