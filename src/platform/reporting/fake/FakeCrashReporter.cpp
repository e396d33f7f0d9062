/*
 * Guards its state with one mutex, so a test can read on one thread what another captures.
 */
#include "platform/reporting/fake/FakeCrashReporter.h"

void FakeCrashReporter::start()
{
    const QMutexLocker locker(&m_mutex);
    m_started = true;
}

void FakeCrashReporter::captureMessage(const QString &message)
{
    std::function<void(const QString &)> handler;
    {
        const QMutexLocker locker(&m_mutex);
        m_messages.append(message);
        // Copied so that it runs after the lock is released: QMutex is not recursive, and a
        // handler calling capturedMessages() under it would deadlock.
        handler = m_captureHandler;
    }
    if (handler)
        handler(message);
}

void FakeCrashReporter::setCaptureHandler(std::function<void(const QString &)> handler)
{
    const QMutexLocker locker(&m_mutex);
    m_captureHandler = std::move(handler);
}

QStringList FakeCrashReporter::capturedMessages() const
{
    const QMutexLocker locker(&m_mutex);
    return m_messages;
}

bool FakeCrashReporter::isStarted() const
{
    const QMutexLocker locker(&m_mutex);
    return m_started;
}
