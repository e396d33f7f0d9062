#pragma once

#include <QString>

// The one logging facility. Entries go to the Qt logging category "<application id>.<category>";
// the message is always an argument, never a format, so "%" signs are logged as they are. Debug
// entries are off unless a logging rule turns them on.
// Safe to call from any thread.
class Log
{
public:
    enum class Level { Error, Info, Debug };

    Log() = delete;

    static void write(const QString &message, const QString &category, Level level);
    static void error(const QString &message, const QString &category);
    static void info(const QString &message, const QString &category);
    static void debug(const QString &message, const QString &category);
    // Whether debug entries of the category are written: ask before building a costly message.
    static bool isDebugEnabled(const QString &category);

    // Sends the message to the crash reporter, logs it as an error and, when asked,
    // shows the "Error" alert on a later turn of the main event loop.
    static void report(const QString &message, const QString &category, bool showAlert);
};
