/*
 * Paints the still dimmed around the current highlight and turns mouse input into a rectangle,
 * sent out by signal. Stored positions and rectangles are in root coordinates, so pointer
 * positions are shifted by the screen area's corner on the way in and the highlight is shifted
 * back for painting. The overlay does not hide or close itself after a signal; that is left to the
 * receiver.
 */
#include "tools/corvane-screenshot/SelectionOverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

SelectionOverlay::SelectionOverlay(QImage still, QRect screenArea, Mode mode, QList<QRect> windows)
    : m_still(std::move(still)), m_screenArea(screenArea), m_mode(mode), m_windows(std::move(windows))
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(mode == Mode::Region ? Qt::CrossCursor : Qt::PointingHandCursor);
    // Without tracking, moves arrive only while a button is held, and the window under a free
    // pointer would not light up.
    setMouseTracking(true);
    setGeometry(screenArea);
}

QRect SelectionOverlay::regionBetween(QPoint from, QPoint to)
{
    // Pointer positions bound the area: a drag from x 100 to x 300 covers 200 pixels.
    const QRect area(QPoint(qMin(from.x(), to.x()), qMin(from.y(), to.y())),
                     QSize(qAbs(to.x() - from.x()), qAbs(to.y() - from.y())));
    // A drag from (100, 50) to (300, 51) is 200 by 1 and so counts as empty.
    return area.width() < 2 || area.height() < 2 ? QRect() : area;
}

QRect SelectionOverlay::windowAt(QPoint point) const
{
    // The first hit wins, which is the topmost window only because the list is ordered that way.
    for (const QRect &window : m_windows) {
        if (window.contains(point))
            return window;
    }
    return {};
}

QImage SelectionOverlay::crop(const QRect &area) const
{
    // QImage::copy would pad parts outside the still with blank pixels, hence the clipping.
    const QRect visible = area.intersected(m_screenArea);
    if (visible.isEmpty())
        return {};
    // The still may be denser than the root coordinates: 3840 pixels over a width of 1920 give 2,
    // so an offset of 100 becomes 200. The widths' ratio serves both axes.
    const double scale = double(m_still.width()) / m_screenArea.width();
    const QRect pixels(qRound((visible.x() - m_screenArea.x()) * scale), qRound((visible.y() - m_screenArea.y()) * scale),
                       qRound(visible.width() * scale), qRound(visible.height() * scale));
    return m_still.copy(pixels);
}

QPoint SelectionOverlay::rootPoint(QPointF local) const
{
    return local.toPoint() + m_screenArea.topLeft();
}

void SelectionOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_still);
    const QRect highlight = m_highlight.translated(-m_screenArea.topLeft());
    QRegion dimmed(rect());
    if (!highlight.isEmpty())
        dimmed -= QRegion(highlight);
    // The clip leaves out the highlight, which therefore keeps its full brightness.
    painter.setClipRegion(dimmed);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
    painter.setClipping(false);
    if (!highlight.isEmpty()) {
        painter.setPen(QPen(QColor(255, 255, 255, 220), 1, Qt::DashLine));
        // A one-pixel outline reaches one pixel past the rectangle's size, so it is shrunk to stay
        // inside.
        painter.drawRect(highlight.adjusted(0, 0, -1, -1));
    }
}

void SelectionOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedAt = rootPoint(event->position());
    m_dragging = m_mode == Mode::Region;
}

void SelectionOverlay::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = rootPoint(event->position());
    m_highlight = m_mode == Mode::Region ? (m_dragging ? regionBetween(m_pressedAt, point) : QRect()) : windowAt(point);
    update();
}

void SelectionOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = rootPoint(event->position());
    // Worked out afresh from the release point: in window mode the window under the release
    // counts, not the one under the press.
    const QRect area = m_mode == Mode::Region ? regionBetween(m_pressedAt, point) : windowAt(point);
    m_dragging = false;
    if (area.isEmpty()) { // a click without a drag, or beside every window, chooses nothing
        m_highlight = {};
        update();
        return;
    }
    emit selected(area);
}

void SelectionOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        emit cancelled();
}
