/*
 * Sends a file as a series of PUT requests, one in flight at a time. sendChunk issues the chunk at
 * m_chunkOffset, and the end of its reply leads to chunkFinished, which either moves the offset on
 * and sends the next chunk or waits and sends the same one again. The offset moves only after an
 * accepted answer, so a retry simply repeats sendChunk. An upload that runs to its end goes
 * through fail or succeed, which schedule the deletion and then call the completion handler.
 */
#include "platform/network/linux/ChunkedUpload.h"

#include "diagnostics/Log.h"
#include "platform/network/ReplyReadBuffer.h"
#include "platform/network/linux/FileRangeDevice.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

const QString category = QStringLiteral("DirectUpload");

// A chunk's answer is an acknowledgement of a few bytes and is not read: it is dropped as it
// arrives, and one that grows past this fails the chunk instead of growing forever.
constexpr qint64 answerLimitBytes = 1024 * 1024;
constexpr qint64 answerReadBufferBytes = 64 * 1024;

bool isAccepted(int statusCode)
{
    // 308 is how resumable-upload services acknowledge a chunk that is not the last.
    return statusCode == 200 || statusCode == 201 || statusCode == 204 || statusCode == 308;
}

} // namespace

ChunkedUpload::ChunkedUpload(QNetworkAccessManager &manager, QUrl uploadUrl, QString filePath,
                             DirectUploadOptions options, DirectUploader::ProgressHandler progressHandler,
                             DirectUploader::CompletionHandler completionHandler)
    : QObject(&manager) // a manager that goes away takes its unfinished uploads with it
    , m_manager(manager)
    , m_uploadUrl(std::move(uploadUrl))
    , m_filePath(std::move(filePath))
    , m_options(options)
    , m_progressHandler(std::move(progressHandler))
    , m_completionHandler(std::move(completionHandler))
{
}

void ChunkedUpload::start()
{
    const QFileInfo file(m_filePath);
    if (!file.isFile() || !file.isReadable()) {
        fail(QStringLiteral("Cannot read ") + m_filePath);
        return;
    }
    // The size is fixed here for the whole upload. An empty file still sends one request, without
    // Content-Range, and its acknowledgement ends the upload because offset 0 has reached size 0.
    m_totalSize = file.size();
    report(0);
    sendChunk();
}

void ChunkedUpload::sendChunk()
{
    // With the default 8 MiB chunks, a 20 MiB file goes out as 8, 8 and 4 MiB.
    const qint64 length = qMin(m_options.chunkSize, m_totalSize - m_chunkOffset);
    auto *body = new FileRangeDevice(m_filePath, m_chunkOffset, length);
    if (!body->open(QIODevice::ReadOnly)) {
        delete body;
        fail(QStringLiteral("Cannot read ") + m_filePath);
        return;
    }

    QNetworkRequest request(m_uploadUrl);
    // 308 is also a redirect status in HTTP; it has to reach chunkFinished as an answer, not be
    // followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, length);
    // The range's end is inclusive: the second chunk of that 20 MiB file is "bytes
    // 8388608-16777215/20971520". An empty file has no last byte to name.
    if (m_totalSize > 0) {
        request.setRawHeader("Content-Range", "bytes " + QByteArray::number(m_chunkOffset) + '-'
                                                  + QByteArray::number(m_chunkOffset + length - 1) + '/'
                                                  + QByteArray::number(m_totalSize));
    }

    // Bytes on the wire are not yet the service's: progress moves only when a chunk is acknowledged.
    QNetworkReply *reply = m_manager.put(request, body);
    // The request reads the body while it runs, so the body must live as long as the reply.
    body->setParent(reply);
    boundReadBuffer(*reply, answerReadBufferBytes);
    m_answerTooLarge = false;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, received = qint64(0)]() mutable {
        received += reply->skip(reply->bytesAvailable());
        if (received > answerLimitBytes && !m_answerTooLarge) {
            m_answerTooLarge = true;
            // abort() emits finished synchronously; queued, it lets this slot return before
            // chunkFinished runs.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { chunkFinished(reply); });
}

void ChunkedUpload::chunkFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const int statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 200 whose transfer then broke counts as failed, while a 308 is taken even if Qt reports an
    // error with it. Without any answer the status is 0.
    const bool accepted = isAccepted(statusCode)
                          && (reply->error() == QNetworkReply::NoError || statusCode == 308);
    if (accepted) {
        // Must be the length that sendChunk used; the offset has not changed since then.
        m_chunkOffset += qMin(m_options.chunkSize, m_totalSize - m_chunkOffset);
        m_attempt = 0;
        report(m_chunkOffset);
        if (m_chunkOffset >= m_totalSize) {
            succeed();
            return;
        }
        sendChunk();
        return;
    }

    QString reason;
    // Tested first, because the abort for an oversized answer also ends in OperationCanceledError.
    if (m_answerTooLarge)
        reason = QStringLiteral("an answer larger than ") + QString::number(answerLimitBytes / (1024 * 1024))
                 + QStringLiteral(" MiB");
    else if (reply->error() == QNetworkReply::OperationCanceledError) // otherwise only the transfer time-out aborts it
        reason = QStringLiteral("no answer within ") + QString::number(m_manager.transferTimeout() / 1000.0)
                 + QStringLiteral(" s");
    else if (statusCode)
        reason = QStringLiteral("status ") + QString::number(statusCode);
    else
        reason = reply->errorString();
    if (m_attempt >= m_options.maxRetriesPerChunk) {
        fail(QStringLiteral("The chunk at byte ") + QString::number(m_chunkOffset) + QStringLiteral(" failed ")
             + QString::number(m_attempt + 1) + QStringLiteral(" times, last with ") + reason);
        return;
    }
    // Computed before the increment: with the defaults the waits are 1, 2 and 4 seconds, and the
    // fourth failure ends the upload.
    const auto delay = m_options.retryDelay * (1 << m_attempt);
    ++m_attempt;
    Log::info(QStringLiteral("retrying chunk at byte ") + QString::number(m_chunkOffset) + QStringLiteral(" after ")
                  + reason,
              category);
    QTimer::singleShot(delay, this, &ChunkedUpload::sendChunk);
}

void ChunkedUpload::fail(const QString &reason)
{
    // The address may carry a signed token; it is left out of the log.
    Log::error(QStringLiteral("upload to ") + m_uploadUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString()
                   + QStringLiteral(" stopped: ") + reason,
               category);
    // Deferred, because the handler called below is a member and the calling methods have yet to
    // return.
    deleteLater();
    if (m_completionHandler)
        m_completionHandler(reason);
}

void ChunkedUpload::succeed()
{
    deleteLater();
    if (m_completionHandler)
        m_completionHandler(std::nullopt);
}

// m_reportedCompleted starts at -1, so the first report(0) gets through.
void ChunkedUpload::report(qint64 completed)
{
    // A retried chunk starts over; what was reported stays reported.
    if (completed < m_reportedCompleted)
        return;
    m_reportedCompleted = completed;
    if (m_progressHandler)
        m_progressHandler(DirectUploadStatus{UploadProgress{completed, m_totalSize}});
}
