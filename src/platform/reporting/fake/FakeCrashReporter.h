#pragma once

#include "diagnostics/CrashReporter.h"

#include <QMutex>
#include <QStringList>

// Records captured messages, from any thread.
class FakeCrashReporter final : public CrashReporter
{
public:
    void start() override;
    void captureMessage(const QString &message) override;

    QStringList capturedMessages() const;
    bool isStarted() const;

private:
    mutable QMutex m_mutex;
    QStringList m_messages;
    bool m_started = false;
};
