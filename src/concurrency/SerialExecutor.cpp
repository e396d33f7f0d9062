#include "concurrency/SerialExecutor.h"

#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"

#include <pthread.h>

SerialExecutor::SerialExecutor(const QString &name) : m_name(name), m_thread([this] { run(); }) {}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool SerialExecutor::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialExecutor::async(std::function<void()> work)
{
    enqueue(std::move(work));
}

bool SerialExecutor::enqueue(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return false;
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_one();
    return true;
}

void SerialExecutor::cancel()
{
    std::deque<std::function<void()>> dropped;
    std::unique_lock lock(m_mutex);
    m_cancelled = true;
    dropped.swap(m_queue);
    if (!isCurrent())
        m_idle.wait(lock, [this] { return !m_busy; });
    lock.unlock();
    // `dropped` goes here, outside the lock: what its closures hold may submit work as it goes.
}

void SerialExecutor::run()
{
    // Linux limits thread names to 15 bytes.
    pthread_setname_np(pthread_self(), m_name.toUtf8().left(15).constData());
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        runLoggingEscapes(work);
        work = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

void SerialExecutor::runLoggingEscapes(const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        Log::error(QStringLiteral("A closure on ") + m_name + QStringLiteral(" ended with ") + describeError(std::current_exception()),
                   m_name);
    }
}
