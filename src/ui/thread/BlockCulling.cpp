/*
 * Keeps the onScreen property of a column's child blocks current at each frame: true within the
 * visible area and a margin above and below it. setColumn() follows the column, watchWindow() the
 * window it is in, and that window's afterAnimating signal drives update().
 */
#include "ui/thread/BlockCulling.h"

#include <QQuickWindow>

BlockCulling::BlockCulling(QObject *parent) : QObject(parent) {}

void BlockCulling::setColumn(QQuickItem *column)
{
    if (column == m_column)
        return;
    disconnect(m_windowConnection);
    m_column = column;
    if (column)
        m_windowConnection = connect(column, &QQuickItem::windowChanged, this, &BlockCulling::watchWindow);
    // Called directly because a column that is already in a window sends no windowChanged for it.
    watchWindow();
    emit columnChanged();
}

void BlockCulling::watchWindow()
{
    QQuickWindow *window = m_column ? m_column->window() : nullptr;
    if (window == m_window)
        return;
    disconnect(m_frameConnection);
    m_window = window;
    // After the frame's animations and polish, before its scene graph is synchronized: a block
    // that comes on screen shows in the same frame.
    if (window)
        m_frameConnection = connect(window, &QQuickWindow::afterAnimating, this, &BlockCulling::update);
}

QRectF BlockCulling::visibleRect() const
{
    // Needs both column and window, which update() checks first. The result is in the column's
    // coordinates, as are the blocks' y values, and only the nearest Flickable ancestor narrows
    // it.
    QQuickItem *content = m_window->contentItem();
    QRectF visible = m_column->mapRectFromItem(content, QRectF(0, 0, content->width(), content->height()));
    for (QQuickItem *ancestor = m_column->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->inherits("QQuickFlickable"))
            return visible.intersected(m_column->mapRectFromItem(ancestor, QRectF(0, 0, ancestor->width(), ancestor->height())));
    }
    return visible;
}

void BlockCulling::update()
{
    if (!m_column || !m_window)
        return;
    const QRectF near = visibleRect().adjusted(0, -marginPixels, 0, marginPixels);
    for (QQuickItem *block : m_column->childItems()) {
        const QVariant onScreen = block->property("onScreen");
        if (!onScreen.isValid())
            continue;
        // Touching an edge counts as shown: with a range from 100 to 500, a block at y 60 with
        // height 40 ends at 100 and is on screen.
        const bool shown = block->y() + block->height() >= near.top() && block->y() <= near.bottom();
        if (onScreen.toBool() != shown)
            block->setProperty("onScreen", shown);
    }
}
