#pragma once

#include "diagnostics/CrashReporter.h"
#include "platform/reporting/linux/CrashReportDsn.h"

#include <QThread>

#include <chrono>
#include <optional>

class CrashReportSender;

// Sends captured messages as events to the DSN's endpoint from a thread of its own, so callers
// never wait on the network. Crash reports written by the crash handler are sent at the next start.
// An empty or malformed DSN disables sending; crash reports then stay on disk. Destruction waits,
// up to the shutdown time-out, for the events still on their way.
class DsnCrashReporter final : public CrashReporter
{
public:
    struct Options
    {
        QString dsn;
        // Where crash reports wait for the next start.
        QString reportDirectory;
        // Logs every event and the endpoint's answer.
        bool debug = false;
        // How long destruction waits for events not yet answered; a report left unsent stays on disk.
        std::chrono::milliseconds shutdownTimeout{2000};
    };

    explicit DsnCrashReporter(Options options);
    ~DsnCrashReporter() override;

    void start() override;
    void captureMessage(const QString &message) override;

    static QString defaultReportDirectory();

private:
    Options m_options;
    std::optional<CrashReportDsn> m_dsn;
    QThread m_thread;
    CrashReportSender *m_sender = nullptr;
};
