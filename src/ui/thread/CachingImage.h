#pragma once

#include "ui/thread/ImageLoader.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// An image view for a file or web address: the picture once loaded, scaled to fill (cropped) or
// to fit, in a rounded rectangle; a plain placeholder colour while loading or after a failure.
// With webOnly (an address from the server) only an http or https picture is loaded.
class CachingImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool webOnly READ webOnly WRITE setWebOnly NOTIFY webOnlyChanged)
    Q_PROPERTY(QColor placeholderColor READ placeholderColor WRITE setPlaceholderColor NOTIFY placeholderColorChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY isLoadedChanged)

public:
    explicit CachingImage(QQuickItem *parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    bool fit() const { return m_fit; }
    void setFit(bool fit);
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
    void fitChanged();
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
    bool m_fit = false;
    bool m_webOnly = false;
    qreal m_radius = 5;
    QColor m_placeholderColor = Qt::gray;
};
