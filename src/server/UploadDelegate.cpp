/*
 * Ties one reply's progress, data and finish signals to the two callbacks, keeping the byte total
 * and the gathered answer in members between signals. Data is taken as it arrives and once more at
 * the finish, so the completion callback gets the whole answer, or an empty one once the limit was
 * passed.
 */
#include "server/UploadDelegate.h"

#include "server/NetworkError.h"

#include <QNetworkReply>

UploadDelegate::UploadDelegate(QNetworkReply *reply, DidSendBodyData didSendBodyData, DidComplete didComplete,
                               qint64 bodyLimit)
    : QObject(reply)
    , m_didSendBodyData(std::move(didSendBodyData))
    , m_didComplete(std::move(didComplete))
    , m_bodyLimit(bodyLimit)
{
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // Qt ends with a 0/0 report once the body is out; only real advances are events.
        if (sent <= m_totalBytesSent)
            return;
        // Reports of 100 and then 250 bytes sent give steps of 100 and 150.
        const DidSendBodyDataInfo info{sent - m_totalBytesSent, sent, total};
        m_totalBytesSent = sent;
        if (m_didSendBodyData)
            m_didSendBodyData(info);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { take(*reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // An aborted reply is already closed here and has nothing to read.
        if (reply->isOpen())
            take(*reply);
        std::optional<QNetworkReply::NetworkError> error;
        if (NetworkError::isTransportFailure(*reply))
            error = reply->error();
        m_didComplete(m_receivedData, error);
    });
}

void UploadDelegate::take(QNetworkReply &reply)
{
    const QByteArray bytes = reply.readAll();
    // Bytes that come before the queued abort runs are read and thrown away, so the buffer stays
    // empty.
    if (m_exceededBodyLimit)
        return;
    m_receivedData.append(bytes);
    if (m_receivedData.size() <= m_bodyLimit)
        return;
    m_exceededBodyLimit = true;
    m_receivedData.clear();
    // Not from inside the reply's own signal.
    QMetaObject::invokeMethod(&reply, &QNetworkReply::abort, Qt::QueuedConnection);
}
