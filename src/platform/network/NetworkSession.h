#pragma once

#include <QtGlobal>

class QNetworkAccessManager;

// How long a request may wait for the server before it fails.
inline constexpr int requestTimeoutMilliseconds = 60'000;

// How much of an answer is taken in. Far above any real answer of the backend: they keep a broken
// or hostile server from taking all memory.
struct ReplyLimits
{
    static constexpr qint64 mebibyte = 1024 * 1024;

    // What the network layer holds for a reply that has not been read yet.
    qint64 readBufferBytes = 1 * mebibyte;
    // An answer that is read whole.
    qint64 bodyBytes = 64 * mebibyte;
    // The streamed chat reply, all of it.
    qint64 streamedBytes = 64 * mebibyte;
};

// The process's one URL session: every request to the backend goes through its manager, which
// lives on the GUI thread and shares one in-memory response cache.
class NetworkSession
{
public:
    virtual ~NetworkSession() = default;

    virtual QNetworkAccessManager &manager() = 0;
    // How long a request may go without news from the server, in milliseconds.
    virtual int requestTimeout() const = 0;
    virtual ReplyLimits replyLimits() const { return {}; }
    // Empties the shared response cache (done at every launch).
    virtual void clearCache() = 0;
};
