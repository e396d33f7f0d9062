#include "server/NetworkError.h"

NetworkError::NetworkError(QNetworkReply::NetworkError code, QString description)
    : DescribedError(std::move(description))
    , m_code(code)
{
}

bool NetworkError::isTransportFailure(const QNetworkReply &reply)
{
    if (reply.error() == QNetworkReply::NoError)
        return false;
    // Once an answer has arrived its status decides, whatever error Qt files it under (400, 407
    // and 418 land outside Qt's content and server error ranges); only a 200 answer that broke
    // off, or no answer at all, is a failure of the transport.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || status.toInt() == 200;
}

NetworkError NetworkError::of(const QNetworkReply &reply)
{
    return NetworkError(reply.error(), reply.errorString());
}
