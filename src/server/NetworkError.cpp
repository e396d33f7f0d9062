#include "server/NetworkError.h"

NetworkError::NetworkError(QNetworkReply::NetworkError code, QString description)
    : DescribedError(std::move(description))
    , m_code(code)
{
}

bool NetworkError::isTransportFailure(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError code = reply.error();
    if (code == QNetworkReply::NoError)
        return false;
    // Content (2xx codes) and server (4xx codes) errors stand for an HTTP status the server sent;
    // the caller checks the status itself.
    const bool statusError = (code >= QNetworkReply::ContentAccessDenied && code < QNetworkReply::ProtocolUnknownError)
                             || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
    return !statusError || !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

NetworkError NetworkError::of(const QNetworkReply &reply)
{
    return NetworkError(reply.error(), reply.errorString());
}
