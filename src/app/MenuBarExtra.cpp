/*
 * Opens and closes a frameless window from clicks on the status item and keeps that open state in
 * step with a property of another object. Clicks, focus loss, closes by the window manager and
 * changes of the bound property all end in setPresented(), which makes the window on first use,
 * places it and emits the change signal. install() belongs before the first opening, because the
 * window takes its title once, when it is made.
 */
#include "app/MenuBarExtra.h"

#include "app/QmlViewLoader.h"
#include "platform/desktop/StatusItem.h"

#include <QGuiApplication>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace {

// Before the view reports a size of its own.
constexpr QSize fallbackWindowSize(300, 400);
// A focus loss this close before a click on the icon was caused by that click.
constexpr qint64 clickAfterFocusLossMilliseconds = 300;

} // namespace

MenuBarExtra::MenuBarExtra(StatusItem &statusItem, QQmlEngine &engine, Content content, QObject *parent)
    : QObject(parent), m_statusItem(statusItem), m_engine(engine), m_content(std::move(content))
{
    connect(&m_statusItem, &StatusItem::activated, this, &MenuBarExtra::onActivated);
}

MenuBarExtra::~MenuBarExtra() = default;

void MenuBarExtra::install(const QString &title, const QIcon &image)
{
    m_title = title;
    m_statusItem.show(title, image);
}

void MenuBarExtra::setPresented(bool isPresented)
{
    // Ends the loops: hiding the window comes back here through visibleChanged, and writing the
    // bound property comes back through syncFromTarget(), both with the value already stored.
    if (isPresented == m_isPresented)
        return;
    // Stored before the window is touched, so that those nested calls see the new state.
    m_isPresented = isPresented;
    if (isPresented) {
        ensureWindow();
        placeWindow();
        m_window->show();
        m_window->raise();
        m_window->requestActivate();
    } else if (m_window) {
        m_window->hide();
    }
    emit isPresentedChanged();
}

void MenuBarExtra::bindPresented(QObject &target, const char *propertyName)
{
    const QMetaObject *metaObject = target.metaObject();
    const QMetaProperty property = metaObject->property(metaObject->indexOfProperty(propertyName));
    Q_ASSERT(property.isValid() && property.hasNotifySignal());
    m_boundTarget = &target;
    m_boundProperty = property;
    // The notify signal is known only at run time, as a QMetaMethod, and connect() then needs a
    // QMetaMethod for the receiver too. That is why syncFromTarget() has to stay a declared slot.
    connect(&target, property.notifySignal(), this, staticMetaObject.method(staticMetaObject.indexOfSlot("syncFromTarget()")));
    connect(this, &MenuBarExtra::isPresentedChanged, &target, [this] {
        if (m_boundTarget)
            m_boundProperty.write(m_boundTarget, m_isPresented);
    });
    syncFromTarget();
}

void MenuBarExtra::syncFromTarget()
{
    if (m_boundTarget)
        setPresented(m_boundProperty.read(m_boundTarget).toBool());
}

void MenuBarExtra::ensureWindow()
{
    if (m_window)
        return;
    m_window = std::make_unique<QQuickWindow>();
    m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setTitle(m_title);
    m_view = QmlViewLoader::create(m_engine, m_content.moduleUri, m_content.componentName, m_content.initialProperties, *m_window);
    connect(m_window.get(), &QWindow::activeChanged, this, &MenuBarExtra::onWindowActiveChanged);
    // A close by the window manager is a closing by the user.
    connect(m_window.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            setPresented(false);
    });
}

void MenuBarExtra::placeWindow()
{
    QSize size = fallbackWindowSize;
    if (m_view && m_view->implicitWidth() > 0 && m_view->implicitHeight() > 0)
        size = QSize(int(m_view->implicitWidth()), int(m_view->implicitHeight()));
    if (m_view)
        m_view->setSize(size);
    m_window->resize(size);

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    // QRect::right() is the last column inside the area, hence the + 1: with columns 0 to 1919, a
    // window 300 wide starts at 1620.
    QPoint topLeft(available.right() + 1 - size.width(), available.top());
    if (const std::optional<QRect> icon = m_statusItem.geometry()) {
        const QScreen *iconScreen = QGuiApplication::screenAt(icon->center());
        const QRect area = iconScreen ? iconScreen->availableGeometry() : available;
        // Below an icon in the upper half of the screen, above one in the lower half.
        const int y = icon->center().y() < area.center().y() ? icon->bottom() + 1 : icon->top() - size.height();
        // Centred on the icon, then kept inside the area: with columns 0 to 1919, an icon centre
        // at 1900 and a width of 300, 1750 becomes 1620. The inner std::max covers a window wider
        // than the area, where the upper bound would drop below the lower one, which std::clamp
        // does not permit.
        const int x = std::clamp(icon->center().x() - size.width() / 2, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
        topLeft = QPoint(x, y);
    }
    m_window->setPosition(topLeft);
}

void MenuBarExtra::onActivated()
{
    // The timer is invalid until the first close by focus loss, so earlier clicks pass. After one,
    // a click at 120 ms is ignored and one at 400 ms opens the window.
    if (!m_isPresented && m_closedByFocusLoss.isValid() && m_closedByFocusLoss.elapsed() < clickAfterFocusLossMilliseconds)
        return;
    setPresented(!m_isPresented);
}

void MenuBarExtra::onWindowActiveChanged()
{
    // A deactivation caused by the hide() in setPresented() finds the flag already false and does
    // not start the timer.
    if (m_window->isActive() || !m_isPresented)
        return;
    m_closedByFocusLoss.start();
    setPresented(false);
}
