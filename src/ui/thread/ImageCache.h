#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QUrl>

#include <optional>

// Decoded pictures for the whole process, by address and decoded size, so that a thumbnail that
// comes on screen again and a preview of one already shown are served from memory. Safe from any
// thread. Only decoded pictures are kept; the least recently used leave first once the cache holds
// more than its byte budget (Linux has no memory-pressure eviction to rely on).
class ImageCache
{
public:
    static ImageCache &shared();

    std::optional<QImage> find(const QUrl &url, QSize size) const;
    void insert(const QUrl &url, QSize size, const QImage &image);

private:
    explicit ImageCache(qsizetype byteBudget);

    static QString keyOf(const QUrl &url, QSize size);

    mutable QMutex m_mutex;
    mutable QCache<QString, QImage> m_images;
};
