/*
 * Keeps messages in memory for later reading, with one mutex guarding the list.
 */
#pragma once

#include "platform/CrashReporter.h"

#include <QMutex>
#include <QStringList>

// Records captured messages, from any thread.
class FakeCrashReporter final : public CrashReporter
{
public:
    void captureMessage(const QString &message) override;

    QStringList capturedMessages() const;

private:
    // Mutable so that the const capturedMessages can lock it.
    mutable QMutex m_mutex;
    QStringList m_messages;
};
