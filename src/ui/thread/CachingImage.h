#pragma once

#include "ui/thread/ImageLoader.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// An image view for a file or web address: the picture once loaded, scaled to fill (cropped), to
// fit or stretched, in a rounded rectangle; a plain placeholder colour in the same rounded
// rectangle while loading or after a failure. With webOnly (an address from the server) only an
// http or https picture is loaded.
class CachingImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Scaling scaling READ scaling WRITE setScaling NOTIFY scalingChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool webOnly READ webOnly WRITE setWebOnly NOTIFY webOnlyChanged)
    Q_PROPERTY(QColor placeholderColor READ placeholderColor WRITE setPlaceholderColor NOTIFY placeholderColorChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY isLoadedChanged)

public:
    enum class Scaling {
        Fill, // the aspect ratio kept, the overflow cut off
        Fit, // the aspect ratio kept, all of it shown
        Stretch, // the whole bounds, the aspect ratio not kept
    };
    Q_ENUM(Scaling)

    explicit CachingImage(QQuickItem *parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    Scaling scaling() const { return m_scaling; }
    void setScaling(Scaling scaling);
    bool webOnly() const { return m_webOnly; }
    void setWebOnly(bool webOnly);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor &color);
    bool isLoaded() const { return !m_loader.image().isNull(); }
    QSize sourceSize() const { return m_loader.image().size(); }

    void paint(QPainter *painter) override;

signals:
    void urlChanged();
    void scalingChanged();
    void webOnlyChanged();
    void radiusChanged();
    void placeholderColorChanged();
    void isLoadedChanged();

protected:
    void componentComplete() override;

private:
    void load();

    ImageLoader m_loader;
    QUrl m_url;
    Scaling m_scaling = Scaling::Fill;
    bool m_webOnly = false;
    qreal m_radius = 5;
    QColor m_placeholderColor = Qt::gray;
};
