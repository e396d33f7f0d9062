/*
 * Paints the picture its ImageLoader holds, or a placeholder when it holds none. Setters that
 * change what is loaded (the address, the allowed sources) ask the loader again; those that change
 * only the look just repaint. The loader answers through imageChanged, which both notifies QML and
 * schedules the paint.
 */
#include "ui/thread/CachingImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace {
// Decoded at twice the view's size: sharp on a high-density screen, and one size for all
// thumbnails so that they share cache entries.
constexpr qreal decodeScale = 2.0;
}

CachingImage::CachingImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Comes for a failed load too, as a null image.
    connect(&m_loader, &ImageLoader::imageChanged, this, [this] {
        emit isLoadedChanged();
        update();
    });
}

void CachingImage::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    emit urlChanged();
    // While QML is still assigning properties the load waits for componentComplete(); otherwise it
    // could start before webOnly or the size is known.
    if (isComponentComplete())
        load();
}

void CachingImage::setScaling(Scaling scaling)
{
    if (scaling == m_scaling)
        return;
    m_scaling = scaling;
    emit scalingChanged();
    update();
}

void CachingImage::setWebOnly(bool webOnly)
{
    if (webOnly == m_webOnly)
        return;
    m_webOnly = webOnly;
    emit webOnlyChanged();
    if (isComponentComplete())
        load();
}

void CachingImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void CachingImage::setPlaceholderColor(const QColor &color)
{
    if (color == m_placeholderColor)
        return;
    m_placeholderColor = color;
    emit placeholderColorChanged();
    update();
}

void CachingImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void CachingImage::load()
{
    if (m_url.isEmpty())
        return;
    // The implicit size wins on each axis where it is set: an implicit width of 60 with no
    // implicit height, in an item 50 high, asks for 120x100.
    const QSize size = (QSizeF(implicitWidth() > 0 ? implicitWidth() : width(),
                               implicitHeight() > 0 ? implicitHeight() : height()) * decodeScale).toSize();
    m_loader.load(m_url, size, m_webOnly ? ImageLoader::Sources::WebOnly : ImageLoader::Sources::FilesAndWeb);
}

void CachingImage::paint(QPainter *painter)
{
    const QRectF bounds = boundingRect();
    const QImage &image = m_loader.image();
    painter->setRenderHint(QPainter::Antialiasing);
    if (image.isNull()) {
        QPainterPath placeholder;
        placeholder.addRoundedRect(bounds, m_radius, m_radius);
        painter->fillPath(placeholder, m_placeholderColor);
        return;
    }
    // A 400x200 picture in 100x100 bounds is drawn 100x50 to fit, 100x100 stretched and 200x100 to
    // fill; centred, the last runs from x -50 to 150 and the clip cuts it.
    QSizeF drawn = image.size();
    drawn.scale(bounds.size(), m_scaling == Scaling::Fit       ? Qt::KeepAspectRatio
                               : m_scaling == Scaling::Stretch ? Qt::IgnoreAspectRatio
                                                               : Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), drawn);
    target.moveCenter(bounds.center());
    QPainterPath clip;
    // A fitted picture can be smaller than the bounds, so the rounding follows its own corners.
    clip.addRoundedRect(m_scaling == Scaling::Fit ? target : bounds, m_radius, m_radius);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target, image);
}
