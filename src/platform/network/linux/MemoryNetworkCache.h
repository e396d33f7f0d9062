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
    struct Entry
    {
        QNetworkCacheMetaData metaData;
        QByteArray body;
    };

    QHash<QUrl, Entry> m_entries;
    // Responses being written, owned here until inserted or removed.
    QHash<QIODevice *, QNetworkCacheMetaData> m_pending;
    qint64 m_size = 0;
};
