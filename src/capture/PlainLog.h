#pragma once

#include <QString>

#include <cstdio>

// The plain log line, outside the categories: one line on standard error.
inline void plainLog(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}
