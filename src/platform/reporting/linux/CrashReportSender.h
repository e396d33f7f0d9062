#pragma once

#include "platform/reporting/linux/CrashReportDsn.h"

#include <QNetworkAccessManager>
#include <QObject>

// Lives on the reporter's thread and posts events there, one network manager of its own.
class CrashReportSender final : public QObject
{
    Q_OBJECT

public:
    CrashReportSender(CrashReportDsn dsn, bool debug);

    void sendMessage(const QString &message, const QString &level);
    // Sends each report file left by a crash and removes it once the endpoint has taken it.
    void sendPendingCrashReports(const QString &reportDirectory);

private:
    void send(const QByteArray &event, const QString &reportFile);

    CrashReportDsn m_dsn;
    bool m_debug;
    QNetworkAccessManager *m_manager = nullptr;
};
