/*
 * Shows a frameless popup window beside an anchor item, with an arrow pointing at it. Opening ties
 * the popup to the anchor's window, computes position and mask, and then shows it. While shown, it
 * filters the whole application's events to close on Escape or on a press outside both itself and
 * the anchor. It also closes when the application is no longer active or the anchor's window
 * hides.
 */
#include "ui/thread/Popover.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QScreen>

Popover::Popover(QWindow *parent) : QQuickWindow(parent)
{
    setFlags(Qt::Popup | Qt::FramelessWindowHint);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            close();
    });
}

Popover::~Popover() = default;

void Popover::setAnchorItem(QQuickItem *anchorItem)
{
    if (anchorItem == m_anchorItem)
        return;
    m_anchorItem = anchorItem;
    emit anchorItemChanged();
}

void Popover::open()
{
    if (!m_anchorItem || !m_anchorItem->window())
        return;
    QWindow *anchorWindow = m_anchorItem->window();
    setTransientParent(anchorWindow);
    // Drops the connection from the previous opening; otherwise each open would add another, and a
    // former anchor's window could still close the popover.
    disconnect(m_anchorWindowHidden);
    m_anchorWindowHidden = connect(anchorWindow, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            close();
    });
    place();
    show();
}

void Popover::place()
{
    const QRectF anchor(m_anchorItem->mapToGlobal(QPointF(0, 0)), m_anchorItem->size());
    const QScreen *screen = m_anchorItem->window()->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    qreal x = anchor.center().x() - width() / 2.0;
    // QRect::right() is the last pixel inside the area, hence the + 1 here and for bottom() below.
    if (area.isValid())
        x = qBound(qreal(area.left()), x, qreal(area.right() + 1 - width()));
    // Goes above only if it does not fit below and does fit above. On an area of rows 0 to 1079,
    // an anchor from 970 to 1000 and a height of 200 need 1200 > 1080 below, but 770 is free
    // above, so y becomes 770.
    const bool below = !area.isValid() || anchor.bottom() + height() <= area.bottom() + 1 || anchor.top() - height() < area.top();
    const qreal y = below ? anchor.bottom() : anchor.top() - height();
    setPosition(qRound(x), qRound(y));
    m_arrowOnTop = below;
    // Measured from the window's final left edge, so the arrow still points at the anchor's centre
    // after the screen edge has pushed the body sideways.
    m_arrowX = anchor.center().x() - qRound(x);
    emit placementChanged();

    // Only the rounded body and the arrow are the window: what lies around them shows through,
    // with or without a compositor.
    const qreal arrow = arrowHeight();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, below ? arrow : 0, width(), height() - arrow), bodyRadius(), bodyRadius());
    const qreal base = below ? arrow : height() - arrow;
    shape.addPolygon(QPolygonF({QPointF(m_arrowX - arrow, base), QPointF(m_arrowX, below ? 0 : height()), QPointF(m_arrowX + arrow, base)}));
    setMask(QRegion(shape.simplified().toFillPolygon().toPolygon()));
}

// Scene coordinates belong to one window, so the window must match before the position means
// anything for the anchor.
bool Popover::isOnAnchor(QObject *window, QPointF position) const
{
    return m_anchorItem && window == m_anchorItem->window()
        && m_anchorItem->contains(m_anchorItem->mapFromScene(position));
}

// A press is only observed and still reaches its target, while Escape is consumed here so that
// nothing else acts on it.
bool Popover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // The anchor's own click opens and closes the popover. A popup that grabs the pointer
        // also hears the presses outside it.
        if (watched == this ? !QRectF(QPointF(0, 0), size()).contains(press->position())
                            : !isOnAnchor(watched, press->scenePosition()))
            close();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QQuickWindow::eventFilter(watched, event);
}

void Popover::showEvent(QShowEvent *event)
{
    qApp->installEventFilter(this);
    QQuickWindow::showEvent(event);
}

void Popover::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QQuickWindow::hideEvent(event);
}
