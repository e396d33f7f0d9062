#pragma once

#include "platform/reporting/linux/CrashReportDsn.h"

#include <QNetworkAccessManager>
#include <QObject>

#include <chrono>

// Lives on the reporter's thread and posts events there, one network manager of its own.
class CrashReportSender final : public QObject
{
    Q_OBJECT

public:
    CrashReportSender(CrashReportDsn dsn, bool debug);

    void sendMessage(const QString &message, const QString &level);
    // Sends each report file left by a crash and removes it once the endpoint has taken it.
    void sendPendingCrashReports(const QString &reportDirectory);
    // Ends the thread's event loop once every event sent so far is answered, or after the time-out.
    void finish(std::chrono::milliseconds timeout);

private:
    void send(const QByteArray &event, const QString &reportFile);
    void quitWhenDone();

    CrashReportDsn m_dsn;
    bool m_debug;
    QNetworkAccessManager *m_manager = nullptr;
    int m_unanswered = 0;
    bool m_finishing = false;
};
