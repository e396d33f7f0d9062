#include "app/PermissionsWindowController.h"

#include "app/QmlViewLoader.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace {

constexpr QSize windowSize(800, 460);

// Every controller alive, on the GUI thread.
QList<PermissionsWindowController *> &controllers()
{
    static QList<PermissionsWindowController *> all;
    return all;
}

} // namespace

PermissionsWindowController::PermissionsWindowController(QQmlEngine &engine, QObject *parent)
    : QObject(parent), m_engine(engine), m_window(std::make_unique<QQuickWindow>())
{
    controllers().append(this);
    // No title bar: the view fills the window, carries its close button and drags it by its
    // background. The title names it in the task bar only. A fixed size offers no maximising.
    m_window->setFlags(Qt::Window | Qt::FramelessWindowHint);
    m_window->setTitle(QStringLiteral("Corvane"));
    m_window->setMinimumSize(windowSize);
    m_window->setMaximumSize(windowSize);
    m_window->resize(windowSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), windowSize);
        frame.moveCenter(screen->geometry().center());
        m_window->setPosition(frame.topLeft());
    }
}

void PermissionsWindowController::ensureView()
{
    // Made at the first showing: most launches never show the window.
    if (m_view)
        return;
    m_view = QmlViewLoader::create(m_engine, QStringLiteral("Corvane.Shell"), QStringLiteral("PermissionsView"),
                                   {{QStringLiteral("window"), QVariant::fromValue<QObject *>(m_window.get())}}, *m_window);
    if (!m_view)
        return;
    m_view->setSize(m_window->size());
    QQuickItem *view = m_view;
    connect(m_window.get(), &QWindow::widthChanged, view, [view, window = m_window.get()] { view->setSize(window->size()); });
    connect(m_window.get(), &QWindow::heightChanged, view, [view, window = m_window.get()] { view->setSize(window->size()); });
}

PermissionsWindowController::~PermissionsWindowController()
{
    controllers().removeOne(this);
}

QQuickWindow *PermissionsWindowController::openWindow()
{
    for (const PermissionsWindowController *controller : std::as_const(controllers())) {
        if (controller->m_window->isVisible())
            return controller->m_window.get();
    }
    return nullptr;
}

void PermissionsWindowController::showWindow()
{
    if (QQuickWindow *open = openWindow()) {
        open->raise();
        return;
    }
    ensureView();
    m_window->show();
    m_window->raise();
}

void PermissionsWindowController::showPermissionsWindow()
{
    showWindow();
    if (QQuickWindow *open = openWindow())
        open->requestActivate();
}
