#include "platform/network/ReplyReadBuffer.h"

#include <QNetworkReply>

void boundReadBuffer(QNetworkReply &reply, qint64 bytes)
{
    reply.setReadBufferSize(bytes);
    // Qt's network thread learns the size only for a request it has already started, and a request
    // with a body starts from the event loop: a size set now alone is lost, and an answer that is
    // not read in time fills memory. Setting it again after that start reaches the network thread.
    // The reply is the call's context: a reply gone by then drops the call.
    QNetworkReply *target = &reply;
    QMetaObject::invokeMethod(target, [target, bytes] { target->setReadBufferSize(bytes); }, Qt::QueuedConnection);
}
