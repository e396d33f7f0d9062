#include "platform/reporting/fake/FakeCrashReporter.h"

void FakeCrashReporter::start()
{
    const QMutexLocker locker(&m_mutex);
    m_started = true;
}

void FakeCrashReporter::captureMessage(const QString &message)
{
    const QMutexLocker locker(&m_mutex);
    m_messages.append(message);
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
