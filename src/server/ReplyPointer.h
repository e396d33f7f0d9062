#pragma once

#include <QNetworkReply>

#include <memory>

// Owns a reply inside a coroutine. The coroutine may be resumed from the reply's own signals, so
// the reply is deleted later, never on the spot; a coroutine dropped midway aborts its request
// silently, so nothing that points into its frame is called any more.
struct AbortAndDeleteLater
{
    void operator()(QNetworkReply *reply) const
    {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, AbortAndDeleteLater>;
