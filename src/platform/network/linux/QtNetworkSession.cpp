/*
 * Gives the manager its cache and time-out; m_cache is a non-owning pointer, kept for clearCache.
 */
#include "platform/network/linux/QtNetworkSession.h"

#include "platform/network/linux/MemoryNetworkCache.h"

QtNetworkSession::QtNetworkSession()
    : m_cache(new MemoryNetworkCache)
{
    m_manager.setCache(m_cache); // the manager owns it
    m_manager.setTransferTimeout(requestTimeoutMilliseconds);
}

void QtNetworkSession::clearCache()
{
    m_cache->clear();
}
