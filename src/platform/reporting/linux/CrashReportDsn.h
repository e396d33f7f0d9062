#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A crash-report endpoint in the public-key form https://<key>@host/<project>: the key goes in the
// authentication header, the events to host/api/<project>/store/.
struct CrashReportDsn
{
    QString publicKey;
    QUrl storeUrl;

    static std::optional<CrashReportDsn> parse(const QString &dsn);
};
