#pragma once

#include "server/DidSendBodyDataInfo.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>

#include <functional>
#include <optional>


// Follows one raw upload: reports each progress event, gathers the answer's bytes and calls back
// once when the reply completes. An answer that grows past the body limit is dropped and its
// reply aborted. The reply owns it.
class UploadDelegate final : public QObject
{
    Q_OBJECT

public:
    using DidSendBodyData = std::function<void(const DidSendBodyDataInfo &)>;
    // The error is that of the transport; an answer with any status has none.
    using DidComplete = std::function<void(const QByteArray &receivedData,
                                           const std::optional<QNetworkReply::NetworkError> &error)>;

    UploadDelegate(QNetworkReply *reply, DidSendBodyData didSendBodyData, DidComplete didComplete, qint64 bodyLimit);

    bool exceededBodyLimit() const { return m_exceededBodyLimit; }

private:
    void take(QNetworkReply &reply);

    DidSendBodyData m_didSendBodyData;
    DidComplete m_didComplete;
    QByteArray m_receivedData;
    qint64 m_totalBytesSent = 0;
    qint64 m_bodyLimit;
    bool m_exceededBodyLimit = false;
};
