/*
 * Two least-recently-used caches share one mutex, and each entry costs its size in bytes.
 */
#include "ui/thread/ImageCache.h"

ImageCache &ImageCache::shared()
{
    static ImageCache cache(256 * 1024 * 1024, 128 * 1024 * 1024);
    return cache;
}

ImageCache::ImageCache(qsizetype imageByteBudget, qsizetype dataByteBudget) : m_images(imageByteBudget), m_data(dataByteBudget) {}

// The size is part of the key, so one address can have several entries, such as "120x120 " and
// "240x240 " before the same address.
QString ImageCache::keyOf(const QUrl &url, QSize size)
{
    return QStringLiteral("%1x%2 ").arg(size.width()).arg(size.height()) + url.toString(QUrl::FullyEncoded);
}

std::optional<QImage> ImageCache::find(const QUrl &url, QSize size) const
{
    // The copy is made under the lock, since another thread's insert may delete the entry once it
    // is released.
    QMutexLocker lock(&m_mutex);
    if (const QImage *image = m_images.object(keyOf(url, size)))
        return *image;
    return std::nullopt;
}

void ImageCache::insert(const QUrl &url, QSize size, const QImage &image)
{
    if (image.isNull())
        return;
    QMutexLocker lock(&m_mutex);
    // QCache owns the new image, and deletes it at once if it alone costs more than the budget.
    m_images.insert(keyOf(url, size), new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
}

std::optional<QByteArray> ImageCache::findData(const QUrl &url) const
{
    QMutexLocker lock(&m_mutex);
    if (const QByteArray *data = m_data.object(url.toString(QUrl::FullyEncoded)))
        return *data;
    return std::nullopt;
}

void ImageCache::insertData(const QUrl &url, const QByteArray &data)
{
    if (data.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    m_data.insert(url.toString(QUrl::FullyEncoded), new QByteArray(data), data.size());
}
