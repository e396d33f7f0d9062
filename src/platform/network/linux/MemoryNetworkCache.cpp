#include "platform/network/linux/MemoryNetworkCache.h"

#include <QBuffer>

MemoryNetworkCache::~MemoryNetworkCache()
{
    qDeleteAll(m_pending.keyBegin(), m_pending.keyEnd());
}

QNetworkCacheMetaData MemoryNetworkCache::metaData(const QUrl &url)
{
    const auto entry = m_entries.constFind(url);
    return entry == m_entries.cend() ? QNetworkCacheMetaData() : entry->metaData;
}

void MemoryNetworkCache::updateMetaData(const QNetworkCacheMetaData &metaData)
{
    const auto entry = m_entries.find(metaData.url());
    if (entry != m_entries.end())
        entry->metaData = metaData;
}

QIODevice *MemoryNetworkCache::data(const QUrl &url)
{
    const auto entry = m_entries.constFind(url);
    if (entry == m_entries.cend())
        return nullptr;
    auto *buffer = new QBuffer;
    buffer->setData(entry->body);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

bool MemoryNetworkCache::remove(const QUrl &url)
{
    for (auto pending = m_pending.begin(); pending != m_pending.end();) {
        if (pending.value().url() == url) {
            delete pending.key();
            pending = m_pending.erase(pending);
        } else {
            ++pending;
        }
    }
    const auto entry = m_entries.find(url);
    if (entry == m_entries.end())
        return false;
    m_size -= entry->body.size();
    m_entries.erase(entry);
    return true;
}

qint64 MemoryNetworkCache::cacheSize() const
{
    return m_size;
}

QIODevice *MemoryNetworkCache::prepare(const QNetworkCacheMetaData &metaData)
{
    if (!metaData.isValid() || !metaData.url().isValid() || !metaData.saveToDisk())
        return nullptr;
    auto *buffer = new QBuffer;
    buffer->open(QIODevice::ReadWrite);
    m_pending.insert(buffer, metaData);
    return buffer;
}

void MemoryNetworkCache::insert(QIODevice *device)
{
    const auto pending = m_pending.find(device);
    if (pending == m_pending.end())
        return;
    const QNetworkCacheMetaData metaData = pending.value();
    m_pending.erase(pending);
    remove(metaData.url());
    const QByteArray body = static_cast<QBuffer *>(device)->data();
    delete device;
    m_entries.insert(metaData.url(), {metaData, body});
    m_size += body.size();
}

void MemoryNetworkCache::clear()
{
    m_entries.clear();
    m_size = 0;
}
