#pragma once

#include "diagnostics/CrashReporter.h"

#include <QMutex>
#include <QStringList>

#include <functional>

// Records captured messages, from any thread.
class FakeCrashReporter final : public CrashReporter
{
public:
    void start() override;
    void captureMessage(const QString &message) override;

    QStringList capturedMessages() const;
    bool isStarted() const;
    // Called with each captured message, on the capturing thread, so a test can wait for one.
    void setCaptureHandler(std::function<void(const QString &)> handler);

private:
    mutable QMutex m_mutex;
    QStringList m_messages;
    std::function<void(const QString &)> m_captureHandler;
    bool m_started = false;
};
