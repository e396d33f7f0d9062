#pragma once

#include <QAbstractNetworkCache>
#include <QByteArray>
#include <QHash>
#include <QUrl>

class QBuffer;

// A response cache held in memory only, so nothing the backend sends outlives the process.
class MemoryNetworkCache final : public QAbstractNetworkCache
{
    Q_OBJECT

public:
    using QAbstractNetworkCache::QAbstractNetworkCache;
    ~MemoryNetworkCache() override;

    QNetworkCacheMetaData metaData(const QUrl &url) override;
    void updateMetaData(const QNetworkCacheMetaData &metaData) override;
    QIODevice *data(const QUrl &url) override;
    bool remove(const QUrl &url) override;
    qint64 cacheSize() const override;
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    void insert(QIODevice *device) override;

public slots:
    void clear() override;

private:
    bool removeEntry(const QUrl &url);

    struct Entry
    {
        QNetworkCacheMetaData metaData;
        QByteArray body;
    };

    // An answer being written by its reply; withdrawn ones are not kept when inserted.
    struct Pending
    {
        QNetworkCacheMetaData metaData;
        bool withdrawn;
    };

    QHash<QUrl, Entry> m_entries;
    // Each written by its own reply, owned here until that reply inserts it.
    QHash<QIODevice *, Pending> m_pending;
    qint64 m_size = 0;
};
