/*
 * Appends messages to a list and hands out copies of it, both under one mutex.
 */
#include "platform/fake/FakeCrashReporter.h"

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
