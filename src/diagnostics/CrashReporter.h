#pragma once

#include <QString>

// The crash and error reporting client.
class CrashReporter
{
public:
    virtual ~CrashReporter() = default;

    // Installs the crash handler and sends the reports that earlier runs left behind.
    virtual void start() = 0;
    // Records one message as an event. Must not block the caller; may be called from any thread.
    virtual void captureMessage(const QString &message) = 0;
};
