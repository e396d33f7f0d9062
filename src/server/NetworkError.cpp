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

bool NetworkError::isTimeout(const QNetworkReply &reply, bool abortedByCaller)
{
    // Qt reports its transfer time-out as a cancellation.
    return reply.error() == QNetworkReply::TimeoutError
           || (reply.error() == QNetworkReply::OperationCanceledError && !abortedByCaller);
}

QString NetworkError::causeOf(const QNetworkReply &reply, bool abortedByCaller)
{
    if (!isTimeout(reply, abortedByCaller))
        return reply.errorString();
    const int timeout = reply.request().transferTimeout();
    if (timeout <= 0)
        return QStringLiteral("The request timed out");
    return QStringLiteral("The request timed out after ") + QString::number(timeout / 1000.0)
           + QStringLiteral(" s without an answer");
}

NetworkError NetworkError::of(const QNetworkReply &reply, bool abortedByCaller)
{
    return NetworkError(isTimeout(reply, abortedByCaller) ? QNetworkReply::TimeoutError : reply.error(),
                        causeOf(reply, abortedByCaller));
}
