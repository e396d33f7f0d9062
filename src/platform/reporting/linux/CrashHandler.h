#pragma once

#include <QString>

// Writes a report file when the process dies of a fatal signal, then lets the signal take its
// default course. Only async-signal-safe calls run in the handler; the file name is fixed at
// installation.
class CrashHandler
{
public:
    CrashHandler() = delete;

    static void install(const QString &reportDirectory);
};
