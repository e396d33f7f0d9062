#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

// A named worker thread that runs submitted closures one at a time, in submission order. What
// belongs to an actor or a serial queue is touched only from closures run here.
class SerialExecutor
{
public:
    explicit SerialExecutor(const QString &name);
    // Runs what is already queued, then ends the thread.
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor &) = delete;
    SerialExecutor &operator=(const SerialExecutor &) = delete;

    const QString &name() const { return m_name; }
    bool isCurrent() const;

    // Queues the closure and returns at once.
    void async(std::function<void()> work);

    // Runs the closure here and waits for it; its result or exception comes back to the caller.
    // Called from the executor's own thread, it runs the closure at once instead of deadlocking.
    template <typename Work>
    auto sync(Work &&work) -> std::invoke_result_t<Work>
    {
        if (isCurrent())
            return work();
        std::packaged_task<std::invoke_result_t<Work>()> task(std::forward<Work>(work));
        auto result = task.get_future();
        async([&task] { task(); });
        return result.get();
    }

private:
    void run();

    QString m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};
