/*
 * Gives one network manager a cache, which clearCache empties, and a transfer timeout of 60
 * seconds (60,000 ms).
 */
#include "platform/linux/QtNetworkSession.h"

#include "platform/linux/MemoryNetworkCache.h"

#include <chrono>

QtNetworkSession::QtNetworkSession()
    : m_cache(new MemoryNetworkCache)
{
    m_manager.setCache(m_cache); // the manager owns it
    m_manager.setTransferTimeout(std::chrono::milliseconds(std::chrono::seconds(60)).count());
}

void QtNetworkSession::clearCache()
{
    m_cache->clear();
}
