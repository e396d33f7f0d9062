#pragma once

#include <QString>

// The service addresses and keys, from the user defaults when set there, otherwise the build's
// defaults. Read afresh on every call.
class ServiceSettings
{
public:
    ServiceSettings() = delete;

    static inline const QString serverHostKey = QStringLiteral("CorvaneServerHost");
    static inline const QString apiKeyKey = QStringLiteral("CorvaneAPIKey");
    static inline const QString crashReportDsnKey = QStringLiteral("CorvaneCrashReportDSN");
    static inline const QString appcastUrlKey = QStringLiteral("CorvaneAppcastURL");

    // The backend's base address, without a trailing separator added or removed.
    static QString serverHost();
    static QString apiKey();
    static QString crashReportDsn();
    // The update feed; empty when updates are not checked.
    static QString appcastUrl();
};
