#pragma once

#include <QString>

// The crash and error reporting client.
class CrashReporter
{
public:
    virtual ~CrashReporter() = default;

    // Records one message as an event. Must not block the caller; may be called from any thread.
    virtual void captureMessage(const QString &message) = 0;
};
