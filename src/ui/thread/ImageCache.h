#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QUrl>

#include <optional>

// Pictures for the whole process, so that a thumbnail that comes on screen again and a preview of
// one already shown are served from memory: decoded by address and size, and the loaded bytes by
// address, for a size not decoded yet. Safe from any thread. Only what decoded as a picture is
// kept; the least recently used leave first once a cache holds more than its byte budget (Linux
// has no memory-pressure eviction to rely on).
class ImageCache
{
public:
    static ImageCache &shared();

    std::optional<QImage> find(const QUrl &url, QSize size) const;
    void insert(const QUrl &url, QSize size, const QImage &image);
    std::optional<QByteArray> findData(const QUrl &url) const;
    void insertData(const QUrl &url, const QByteArray &data);

private:
    ImageCache(qsizetype imageByteBudget, qsizetype dataByteBudget);

    static QString keyOf(const QUrl &url, QSize size);

    mutable QMutex m_mutex;
    mutable QCache<QString, QImage> m_images;
    mutable QCache<QString, QByteArray> m_data;
};
