#pragma once

#include "diagnostics/DescribedError.h"

#include <QNetworkReply>

// A transport failure of the URL session: no answer, a dropped connection, a time-out, a
// cancellation. Its text is the network layer's own.
class NetworkError : public DescribedError
{
public:
    NetworkError(QNetworkReply::NetworkError code, QString description);

    QNetworkReply::NetworkError code() const { return m_code; }

    // Whether the reply failed in transport, as opposed to answering with an error status.
    static bool isTransportFailure(const QNetworkReply &reply);
    static NetworkError of(const QNetworkReply &reply);

private:
    QNetworkReply::NetworkError m_code;
};
