/*
 * Paints an application's icon, which lookUp() fetches again whenever the identifier, width or
 * height changes; paint() draws the stored image without asking the service.
 */
#include "ui/thread/ApplicationIcon.h"

#include "base/PlatformService.h"
#include "platform/workspace/ApplicationIcons.h"

#include <QPainter>
#include <QQuickWindow>

namespace {
// Drawn at twice the item's size: sharp on a high-density screen.
constexpr qreal drawScale = 2.0;
} // namespace

ApplicationIcon::ApplicationIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, &ApplicationIcon::lookUp);
    connect(this, &QQuickItem::heightChanged, this, &ApplicationIcon::lookUp);
}

void ApplicationIcon::setApplicationIdentifier(const QString &applicationIdentifier)
{
    if (applicationIdentifier == m_applicationIdentifier)
        return;
    m_applicationIdentifier = applicationIdentifier;
    emit applicationIdentifierChanged();
    lookUp();
}

void ApplicationIcon::lookUp()
{
    const bool had = hasIcon();
    ApplicationIcons *icons = PlatformService<ApplicationIcons>::get();
    // A 32 by 32 item asks for 64 by 64 pixels. An empty size or an empty identifier gives a null
    // image without a request to the service.
    const QSize size = (QSizeF(width(), height()) * drawScale).toSize();
    m_icon = icons && !m_applicationIdentifier.isEmpty() && !size.isEmpty() ? icons->icon(m_applicationIdentifier, size) : QImage();
    // Tells only of a change between having and lacking an icon; one icon replacing another shows
    // through update() alone.
    if (had != hasIcon())
        emit hasIconChanged();
    update();
}

void ApplicationIcon::paint(QPainter *painter)
{
    if (m_icon.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_icon);
}
