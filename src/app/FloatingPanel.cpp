#include "app/FloatingPanel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>

namespace {

// Bottom edge of a new panel, measured down from the top of the primary screen.
constexpr int panelBottomBelowScreenTop = 200;
// The band along a frameless panel's border in which the mouse resizes it.
constexpr qreal resizeBorderWidth = 6;

Qt::CursorShape resizeCursor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

QRect initialGeometry(int width, int height)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the panel starts at the origin; the window manager may move it.
    if (!screen)
        return QRect(0, 0, width, height);
    const QRect frame = screen->geometry();
    const int x = frame.x() + int((frame.width() - width) * 0.5);
    const int y = frame.y() + panelBottomBelowScreenTop - height;
    return QRect(x, y, width, height);
}

} // namespace

FloatingPanel::FloatingPanel(PresentedSetter setPresented, bool isHUD, int width, int height, const ContentBuilder &buildContent)
    : m_setPresented(std::move(setPresented)), m_isHUD(isHUD)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setGeometry(initialGeometry(width, height));
    if (isHUD) {
        QSurfaceFormat surfaceFormat = format();
        surfaceFormat.setAlphaBufferSize(8);
        setFormat(surfaceFormat);
        setColor(Qt::transparent);
        setMinimumSize(QSize(width, height));
        setMaximumSize(QSize(width, height));
    }
    m_content = buildContent(*this);
    if (m_content) {
        m_content->setParent(this);
        m_content->setParentItem(contentItem());
        m_content->setSize(size());
    }
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::makeKeyAndOrderFront()
{
    show();
    raise();
    requestActivate();
    // The panel stays on top of everything; an open alert or save dialog must not end up under it.
    if (QWindow *modal = QGuiApplication::modalWindow(); modal && modal != this) {
        modal->raise();
        modal->requestActivate();
    }
}

Qt::Edges FloatingPanel::resizeEdgesAt(QPointF position, QSize size)
{
    Qt::Edges edges;
    if (position.x() < resizeBorderWidth)
        edges |= Qt::LeftEdge;
    if (position.x() >= size.width() - resizeBorderWidth)
        edges |= Qt::RightEdge;
    if (position.y() < resizeBorderWidth)
        edges |= Qt::TopEdge;
    if (position.y() >= size.height() - resizeBorderWidth)
        edges |= Qt::BottomEdge;
    return edges;
}

void FloatingPanel::showResizeCursor(Qt::Edges edges)
{
    if (edges) {
        setCursor(resizeCursor(edges));
        m_showsResizeCursor = true;
    } else if (m_showsResizeCursor) {
        unsetCursor();
        m_showsResizeCursor = false;
    }
}

bool FloatingPanel::event(QEvent *event)
{
    const bool isClose = event->type() == QEvent::Close;
    const bool handled = QQuickWindow::event(event);
    if (isClose && event->isAccepted())
        m_setPresented(false);
    return handled;
}

void FloatingPanel::mousePressEvent(QMouseEvent *event)
{
    // Frameless, the panel has no window-manager border: its own border starts the system resize.
    if (!m_isHUD && event->button() == Qt::LeftButton) {
        if (const Qt::Edges edges = resizeEdgesAt(event->position(), size()); edges && startSystemResize(edges)) {
            event->accept();
            return;
        }
    }
    QQuickWindow::mousePressEvent(event);
    // A press that no control took lands on the background: it drags the panel.
    if (!event->isAccepted() && event->button() == Qt::LeftButton) {
        event->accept();
        startSystemMove();
    }
}

void FloatingPanel::mouseMoveEvent(QMouseEvent *event)
{
    QQuickWindow::mouseMoveEvent(event);
    if (!m_isHUD && event->buttons() == Qt::NoButton)
        showResizeCursor(resizeEdgesAt(event->position(), size()));
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QQuickWindow::resizeEvent(event);
    if (m_content)
        m_content->setSize(size());
}
