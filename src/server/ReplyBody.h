#pragma once

#include "platform/network/NetworkSession.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class QNetworkReply;

// Takes in a backend answer within the session's limits. The network layer holds only a bounded
// read buffer for each reply, so every reply is read as its bytes arrive.
class ReplyBody
{
public:
    ReplyBody() = delete;

    // The installed session's limits, or the defaults without a session.
    static ReplyLimits limits();
    // Bounds the network layer's buffer of a reply just made.
    static void boundReadBuffer(QNetworkReply &reply);
    // The whole answer once the reply has finished (what came before a transport failure). Throws
    // bodyLimitText() as soon as the answer grows past the body limit.
    static QCoro::Task<QByteArray> read(QNetworkReply *reply, QString endpoint);

    static QString bodyLimitText(const QString &endpoint);
    static QString streamedLimitText(const QString &endpoint);
};
