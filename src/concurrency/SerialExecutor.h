#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

// A named worker thread that runs submitted closures one at a time, in submission order. What
// belongs to an actor or a serial queue is touched only from closures run here. An exception that
// escapes a closure is logged under the executor's name; it never ends the process.
class SerialExecutor
{
public:
    explicit SerialExecutor(const QString &name);
    // Runs what is already queued (unless cancelled), then ends the thread.
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor &) = delete;
    SerialExecutor &operator=(const SerialExecutor &) = delete;

    const QString &name() const { return m_name; }
    bool isCurrent() const;

    // Queues the closure and returns at once; dropped after cancel().
    void async(std::function<void()> work);

    // Drops what is queued and every closure submitted later. Returns once the closure that runs
    // now has ended, or at once when called from that closure. For owners about to destroy what
    // the queued closures reach.
    void cancel();

    // Runs the closure here and waits for it; its result or exception comes back to the caller.
    // Called from the executor's own thread, it runs the closure at once instead of deadlocking.
    // Throws std::runtime_error once the executor is cancelled.
    template <typename Work>
    auto sync(Work &&work) -> std::invoke_result_t<Work>
    {
        if (isCurrent())
            return work();
        // The queued closure owns the task: dropped by cancel(), it breaks the promise rather than
        // leave the caller waiting.
        auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Work>()>>(std::forward<Work>(work));
        auto result = task->get_future();
        if (!enqueue([task = std::move(task)] { (*task)(); }))
            throw std::runtime_error("the serial executor " + m_name.toStdString() + " was cancelled");
        try {
            return result.get();
        } catch (const std::future_error &) {
            throw std::runtime_error("the serial executor " + m_name.toStdString() + " was cancelled");
        }
    }

private:
    bool enqueue(std::function<void()> work);
    void run();
    void runLoggingEscapes(const std::function<void()> &work);

    QString m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    bool m_cancelled = false;
    bool m_busy = false;
    std::thread m_thread;
};
