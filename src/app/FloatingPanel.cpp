#include "app/FloatingPanel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>

namespace {

// Bottom edge of a new panel, measured down from the top of the primary screen.
constexpr int panelBottomBelowScreenTop = 200;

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
    QQuickWindow::mousePressEvent(event);
    // A press that no control took lands on the background: it drags the panel.
    if (!event->isAccepted() && event->button() == Qt::LeftButton) {
        event->accept();
        startSystemMove();
    }
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QQuickWindow::resizeEvent(event);
    if (m_content)
        m_content->setSize(size());
}
