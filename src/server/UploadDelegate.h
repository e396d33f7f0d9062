#pragma once

#include "server/DidSendBodyDataInfo.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>

#include <functional>
#include <optional>


// Follows one raw upload: reports each progress event, gathers the answer's bytes and calls back
// once when the reply completes. The reply owns it.
class UploadDelegate final : public QObject
{
    Q_OBJECT

public:
    using DidSendBodyData = std::function<void(const DidSendBodyDataInfo &)>;
    // The error is that of the transport; an answer with any status has none.
    using DidComplete = std::function<void(const QByteArray &receivedData,
                                           const std::optional<QNetworkReply::NetworkError> &error)>;

    UploadDelegate(QNetworkReply *reply, DidSendBodyData didSendBodyData, DidComplete didComplete);

private:
    DidSendBodyData m_didSendBodyData;
    DidComplete m_didComplete;
    QByteArray m_receivedData;
    qint64 m_totalBytesSent = 0;
};
