#include "platform/reporting/linux/CrashReportSender.h"

#include "BuildConfig.h"
#include "diagnostics/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace {

const QString category = QStringLiteral("CrashReporter");

QByteArray eventJson(const QString &message, const QString &level)
{
    const QString release = QString::fromLatin1(BuildConfig::applicationId) + u'@' + QLatin1String(BuildConfig::version);
    const QJsonObject event{
        {QStringLiteral("event_id"), QUuid::createUuid().toString(QUuid::Id128)},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), level},
        {QStringLiteral("logger"), QString::fromLatin1(BuildConfig::applicationId)},
        {QStringLiteral("release"), release},
        {QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), message}}},
    };
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

} // namespace

CrashReportSender::CrashReportSender(CrashReportDsn dsn, bool debug)
    : m_dsn(std::move(dsn))
    , m_debug(debug)
{
}

void CrashReportSender::sendMessage(const QString &message, const QString &level)
{
    send(eventJson(message, level), QString());
}

void CrashReportSender::sendPendingCrashReports(const QString &reportDirectory)
{
    const QDir directory(reportDirectory);
    for (const QString &name : directory.entryList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(directory.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString report = QString::fromUtf8(file.readAll());
        send(eventJson(QStringLiteral("Crash in an earlier run: ") + report, QStringLiteral("fatal")), file.fileName());
    }
}

void CrashReportSender::send(const QByteArray &event, const QString &reportFile)
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this); // made here, on the sender's thread

    QNetworkRequest request(m_dsn.storeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(60'000);
    // The public-key header that crash-report servers expect with a DSN.
    request.setRawHeader("X-Sentry-Auth", "Sentry sentry_version=7, sentry_client=corvane/"
                                              + QByteArray(BuildConfig::version)
                                              + ", sentry_key=" + m_dsn.publicKey.toUtf8());
    if (m_debug)
        Log::info(QStringLiteral("sending event ") + QString::fromUtf8(event), category);

    QNetworkReply *reply = m_manager->post(request, event);
    ++m_unanswered;
    connect(reply, &QNetworkReply::finished, this, [this, reply, reportFile] {
        reply->deleteLater();
        --m_unanswered;
        quitWhenDone();
        const int statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool accepted = reply->error() == QNetworkReply::NoError && statusCode / 100 == 2;
        if (m_debug || !accepted) {
            Log::info(QStringLiteral("event answered with status ") + QString::number(statusCode) + u' '
                          + reply->errorString(),
                      category);
        }
        if (accepted && !reportFile.isEmpty())
            QFile::remove(reportFile);
    });
}

void CrashReportSender::finish(std::chrono::milliseconds timeout)
{
    m_finishing = true;
    quitWhenDone();
    if (m_unanswered == 0)
        return;
    QTimer::singleShot(timeout, this, [this] {
        Log::info(QStringLiteral("events unanswered at shutdown: ") + QString::number(m_unanswered), category);
        thread()->quit();
    });
}

void CrashReportSender::quitWhenDone()
{
    if (m_finishing && m_unanswered == 0)
        thread()->quit();
}
