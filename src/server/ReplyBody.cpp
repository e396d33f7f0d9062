/*
 * Reads a reply piece by piece and words the errors for answers that outgrow the session's limits.
 * The limits are looked up at each use, so the reading and the error text agree as long as the
 * same session stays installed.
 */
#include "server/ReplyBody.h"

#include "base/PlatformService.h"
#include "diagnostics/TextError.h"
#include "platform/network/ReplyReadBuffer.h"
#include "server/ReplyEvent.h"

#include <QNetworkReply>

namespace {

// Picks a unit that divides the size evenly, so nothing is rounded: 2048 gives 2 KiB, 2049 gives
// 2049 bytes. Zero would divide evenly too, and is kept out to read 0 bytes.
QString sizeText(qint64 bytes)
{
    if (bytes > 0 && bytes % ReplyLimits::mebibyte == 0)
        return QString::number(bytes / ReplyLimits::mebibyte) + QStringLiteral(" MiB");
    if (bytes > 0 && bytes % 1024 == 0)
        return QString::number(bytes / 1024) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

} // namespace

ReplyLimits ReplyBody::limits()
{
    const NetworkSession *session = PlatformService<NetworkSession>::get();
    return session ? session->replyLimits() : ReplyLimits();
}

void ReplyBody::boundReadBuffer(QNetworkReply &reply)
{
    ::boundReadBuffer(reply, limits().readBufferBytes);
}

QCoro::Task<QByteArray> ReplyBody::read(QNetworkReply *reply, QString endpoint)
{
    const qint64 limit = limits().bodyBytes;
    QByteArray body;
    for (;;) {
        // Waiting bytes are drained before the end is tested, since a finished reply may still
        // hold some.
        if (reply->bytesAvailable() > 0) {
            body += reply->readAll();
            if (body.size() > limit)
                throw TextError(bodyLimitText(endpoint));
            continue;
        }
        if (reply->isFinished())
            co_return body;
        co_await ReplyEvent(reply);
    }
}

QString ReplyBody::bodyLimitText(const QString &endpoint)
{
    return QStringLiteral("The answer of ") + endpoint + QStringLiteral(" exceeds the limit of ")
           + sizeText(limits().bodyBytes) + QStringLiteral(" for one answer");
}

QString ReplyBody::streamedLimitText(const QString &endpoint)
{
    return QStringLiteral("The reply of ") + endpoint + QStringLiteral(" exceeds the limit of ")
           + sizeText(limits().streamedBytes) + QStringLiteral(" for a streamed reply");
}
