#pragma once

#include <QString>

#include <cstdint>

// A process that owns shareable windows.
struct RunningApplication
{
    // Reverse-DNS identifier; for this application, BuildConfig::applicationId. Empty when the
    // owner could not be identified.
    QString applicationIdentifier;
    QString applicationName;
    int64_t processID = 0;

    bool operator==(const RunningApplication &) const = default;
};
