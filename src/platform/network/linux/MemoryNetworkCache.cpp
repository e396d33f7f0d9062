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
    // Qt calls this for a reply that failed, to drop the answer it was writing, and cannot say
    // which of the answers being written for the address is that one; other replies may still
    // write into theirs (and Qt makes a fresh device for one whose device closes, which would
    // keep a truncated answer). So none is deleted or closed here: each is withdrawn, its bytes
    // released, and deleted when its own reply inserts it. The failed reply's device is never
    // inserted and stays, empty, until the cache goes.
    for (auto pending = m_pending.begin(); pending != m_pending.end(); ++pending) {
        if (pending->metaData.url() == url && !pending->withdrawn) {
            pending->withdrawn = true;
            static_cast<QBuffer *>(pending.key())->buffer().clear();
        }
    }
    return removeEntry(url);
}

bool MemoryNetworkCache::removeEntry(const QUrl &url)
{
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
    m_pending.insert(buffer, {metaData, false});
    return buffer;
}

void MemoryNetworkCache::insert(QIODevice *device)
{
    const auto pending = m_pending.find(device);
    if (pending == m_pending.end())
        return;
    const Pending written = pending.value();
    m_pending.erase(pending);
    const QByteArray body = static_cast<QBuffer *>(device)->data();
    delete device;
    if (written.withdrawn)
        return;
    // Other replies of the address may still be writing theirs: only the stored answer is replaced.
    removeEntry(written.metaData.url());
    m_entries.insert(written.metaData.url(), {written.metaData, body});
    m_size += body.size();
}

void MemoryNetworkCache::clear()
{
    m_entries.clear();
    m_size = 0;
}
