/*
 * Wraps Qt's tray icon as a status item, passing clicks on as activated() and changes of
 * visibility as visibleChanged().
 */
#include "platform/desktop/linux/TrayStatusItem.h"

#include <QSystemTrayIcon>

TrayStatusItem::TrayStatusItem(QObject *parent) : StatusItem(parent), m_icon(new QSystemTrayIcon(this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A context-menu request is a click too: the icon has no menu of its own.
        if (reason != QSystemTrayIcon::Unknown)
            emit activated();
    });
}

void TrayStatusItem::show(const QString &title, const QIcon &image)
{
    m_icon->setIcon(image);
    m_icon->setToolTip(title);
    // An icon already shown just gets the new image and tooltip, without another visibleChanged().
    if (m_icon->isVisible())
        return;
    m_icon->show();
    // Can be false: without a tray, Qt still counts the icon as shown, while isVisible() does not.
    emit visibleChanged(isVisible());
}

void TrayStatusItem::hide()
{
    // Asks the icon itself rather than isVisible(), so an icon shown while there is no tray is
    // still hidden.
    if (!m_icon->isVisible())
        return;
    m_icon->hide();
    emit visibleChanged(false);
}

bool TrayStatusItem::isVisible() const
{
    return m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

std::optional<QRect> TrayStatusItem::geometry() const
{
    const QRect geometry = m_icon->geometry();
    if (!geometry.isValid() || geometry.isEmpty())
        return std::nullopt;
    return geometry;
}
