/*
 * Keeps scripted answers and a list of the recognitions started, and plays results or errors into
 * the newest one on the thread that calls deliverResult() or deliverError(). The backend's mutex
 * guards the script and the list, while each task has its own mutex for its cancelled flag and
 * handler calls. Tasks stay listed after cancellation, which is what the counters rely on.
 */
#include "platform/speech/fake/FakeSpeechRecognizerBackend.h"

class FakeSpeechRecognizerBackend::Task : public SpeechRecognitionTask
{
public:
    Task(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, ResultHandler handler)
        : request(std::move(request)), handler(std::move(handler))
    {
    }

    void cancel() override
    {
        std::lock_guard lock(mutex);
        cancelled = true;
    }

    // Holding the lock while calling keeps cancel() from returning during a delivery.
    void deliver(const std::optional<Result> &result, const std::optional<QString> &error)
    {
        std::lock_guard lock(mutex);
        if (!cancelled)
            handler(result, error);
    }

    // Waits for a delivery in progress, since deliver() holds the same mutex while the handler
    // runs.
    bool isCancelled()
    {
        std::lock_guard lock(mutex);
        return cancelled;
    }

    const std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;

private:
    const ResultHandler handler;
    std::mutex mutex;
    bool cancelled = false;
};

void FakeSpeechRecognizerBackend::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

void FakeSpeechRecognizerBackend::setAuthorizationStatus(AuthorizationStatus status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void FakeSpeechRecognizerBackend::deliverResult(const QString &transcript, bool isFinal)
{
    deliver(Result{transcript, isFinal}, std::nullopt);
}

void FakeSpeechRecognizerBackend::deliverError(const QString &error)
{
    deliver(std::nullopt, error);
}

void FakeSpeechRecognizerBackend::deliver(const std::optional<Result> &result, const std::optional<QString> &error)
{
    // The shared pointer keeps the task alive once the lock is gone. The handler must run without
    // m_mutex, which is not recursive: a handler that starts another recognition would otherwise
    // deadlock.
    std::shared_ptr<Task> task;
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty())
            return;
        // Only the newest task counts. If it was cancelled the delivery is dropped, not passed to
        // an earlier one.
        task = m_tasks.back();
    }
    task->deliver(result, error);
}

int FakeSpeechRecognizerBackend::recognitionCount() const
{
    std::lock_guard lock(m_mutex);
    // Includes cancelled recognitions: after two starts and one cancel this is 2 and
    // cancelledCount() is 1.
    return int(m_tasks.size());
}

int FakeSpeechRecognizerBackend::cancelledCount() const
{
    std::lock_guard lock(m_mutex);
    int cancelled = 0;
    for (const std::shared_ptr<Task> &task : m_tasks)
        cancelled += task->isCancelled() ? 1 : 0;
    return cancelled;
}

int FakeSpeechRecognizerBackend::authorizationRequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_authorizationRequests;
}

std::shared_ptr<SpeechAudioBufferRecognitionRequest> FakeSpeechRecognizerBackend::latestRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_tasks.empty() ? nullptr : m_tasks.back()->request;
}

bool FakeSpeechRecognizerBackend::isAvailable()
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

SpeechRecognizerBackend::AuthorizationStatus FakeSpeechRecognizerBackend::authorizationStatus()
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

void FakeSpeechRecognizerBackend::requestAuthorization(std::function<void(AuthorizationStatus)> completion)
{
    AuthorizationStatus status;
    {
        std::lock_guard lock(m_mutex);
        ++m_authorizationRequests;
        status = m_status;
    }
    // Answers on the calling thread before returning, outside the lock so that the completion can
    // call the backend again.
    completion(status);
}

std::shared_ptr<SpeechRecognitionTask> FakeSpeechRecognizerBackend::recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                                                    ResultHandler resultHandler)
{
    auto task = std::make_shared<Task>(std::move(request), std::move(resultHandler));
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(task);
    }
    // The task is listed and the lock released first, so a directly connected slot can already use
    // latestRequest() or deliver a result. That happens before the caller has received the task.
    emit recognitionStarted();
    return task;
}
