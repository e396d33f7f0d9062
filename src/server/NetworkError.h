#pragma once

#include "diagnostics/DescribedError.h"

#include <QNetworkReply>

// A transport failure of the URL session: no answer, a dropped connection, a time-out, a
// cancellation.
class NetworkError : public DescribedError
{
public:
    NetworkError(QNetworkReply::NetworkError code, QString description);

    QNetworkReply::NetworkError code() const { return m_code; }

    // Whether the reply failed in transport, as opposed to answering with an error status.
    static bool isTransportFailure(const QNetworkReply &reply);
    // The transport failure as it is, its text that of causeOf(). The caller tells whether it
    // aborted the reply itself; any other abort is the transfer time-out.
    static NetworkError of(const QNetworkReply &reply, bool abortedByCaller = false);
    // What went wrong: the network layer's text, or the time-out.
    static QString causeOf(const QNetworkReply &reply, bool abortedByCaller = false);
    static bool isTimeout(const QNetworkReply &reply, bool abortedByCaller = false);

private:
    QNetworkReply::NetworkError m_code;
};
