#include "platform/reporting/linux/DsnCrashReporter.h"

#include "BuildConfig.h"
#include "diagnostics/Log.h"
#include "platform/reporting/linux/CrashHandler.h"
#include "platform/reporting/linux/CrashReportSender.h"

#include <QStandardPaths>

DsnCrashReporter::DsnCrashReporter(Options options)
    : m_options(std::move(options))
    , m_dsn(CrashReportDsn::parse(m_options.dsn))
{
    if (m_options.reportDirectory.isEmpty())
        m_options.reportDirectory = defaultReportDirectory();
    if (!m_dsn) {
        if (!m_options.dsn.isEmpty())
            Log::error(QStringLiteral("crash reporting is off: the DSN setting is not of the form https://<key>@host/<project>"),
                       QStringLiteral("CrashReporter"));
        return;
    }
    m_thread.setObjectName(QStringLiteral("CrashReporter"));
    m_sender = new CrashReportSender(*m_dsn, m_options.debug);
    m_sender->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_sender, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

DsnCrashReporter::~DsnCrashReporter()
{
    if (m_sender) {
        // Queued behind every event captured so far, which the sender's thread then still sends.
        QMetaObject::invokeMethod(m_sender, [sender = m_sender, timeout = m_options.shutdownTimeout] {
            sender->finish(timeout);
        });
    }
    m_thread.wait();
}

void DsnCrashReporter::start()
{
    CrashHandler::install(m_options.reportDirectory);
    if (!m_sender)
        return;
    QMetaObject::invokeMethod(m_sender, [sender = m_sender, directory = m_options.reportDirectory] {
        sender->sendPendingCrashReports(directory);
    });
}

void DsnCrashReporter::captureMessage(const QString &message)
{
    if (!m_sender)
        return;
    QMetaObject::invokeMethod(m_sender, [sender = m_sender, message] { sender->sendMessage(message, QStringLiteral("error")); });
}

QString DsnCrashReporter::defaultReportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/")
           + QString::fromLatin1(BuildConfig::applicationId) + QStringLiteral("/crash-reports");
}
