#pragma once

class QNetworkAccessManager;

// How long a request may wait for the server before it fails.
inline constexpr int requestTimeoutMilliseconds = 60'000;

// The process's one URL session: every request to the backend goes through its manager, which
// lives on the GUI thread and shares one in-memory response cache.
class NetworkSession
{
public:
    virtual ~NetworkSession() = default;

    virtual QNetworkAccessManager &manager() = 0;
    // How long a request may go without news from the server, in milliseconds.
    virtual int requestTimeout() const = 0;
    // Empties the shared response cache (done at every launch).
    virtual void clearCache() = 0;
};
