#pragma once

#include "server/DidSendBodyDataInfo.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <optional>

class QNetworkReply;
class NetworkError;

// Follows one raw upload: reports each progress event, gathers the answer's bytes and calls back
// once when the reply completes. The reply owns it.
class UploadDelegate final : public QObject
{
    Q_OBJECT

public:
    using DidSendBodyData = std::function<void(const DidSendBodyDataInfo &)>;
    using DidComplete = std::function<void(const QByteArray &receivedData, const std::optional<NetworkError> &error)>;

    UploadDelegate(QNetworkReply *reply, DidSendBodyData didSendBodyData, DidComplete didComplete);

private:
    DidSendBodyData m_didSendBodyData;
    DidComplete m_didComplete;
    QByteArray m_receivedData;
    qint64 m_totalBytesSent = 0;
};
