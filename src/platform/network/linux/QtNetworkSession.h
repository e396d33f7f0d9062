#pragma once

#include "platform/network/NetworkSession.h"

#include <QNetworkAccessManager>

class MemoryNetworkCache;

// One QNetworkAccessManager with an in-memory cache and a 60-second time-out. Create it on the GUI
// thread.
class QtNetworkSession final : public NetworkSession
{
public:
    QtNetworkSession();

    QNetworkAccessManager &manager() override { return m_manager; }
    int requestTimeout() const override { return m_manager.transferTimeout(); }
    // For every request from now on, the chunked uploads' included.
    void setRequestTimeout(int milliseconds) { m_manager.setTransferTimeout(milliseconds); }
    ReplyLimits replyLimits() const override { return m_replyLimits; }
    // For every request from now on (tests use small ones).
    void setReplyLimits(const ReplyLimits &limits) { m_replyLimits = limits; }
    void clearCache() override;

private:
    QNetworkAccessManager m_manager;
    MemoryNetworkCache *m_cache;
    ReplyLimits m_replyLimits;
};
