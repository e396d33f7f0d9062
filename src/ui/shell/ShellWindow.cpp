/*
 * Builds a window around a QML view on the first open() and reuses both for later ones, so
 * initialProperties count only when the window is made. A view that cannot be made leaves m_window
 * empty, and the next open() tries again.
 */
#include "ui/shell/ShellWindow.h"

#include "app/QmlViewLoader.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtMath>

ShellWindow::ShellWindow(QString componentName, QString title)
    : m_componentName(std::move(componentName)), m_title(std::move(title))
{
}

ShellWindow::~ShellWindow()
{
    // The view belongs to the window's content item; it goes with the window.
    m_view = nullptr;
}

QQuickWindow *ShellWindow::open(QQmlEngine &engine, const QVariantMap &initialProperties)
{
    if (!m_window) {
        auto window = std::make_unique<QQuickWindow>();
        window->setTitle(m_title);
        QVariantMap properties = initialProperties;
        m_view = QmlViewLoader::create(engine, QStringLiteral("Corvane.Shell"), m_componentName, properties, *window);
        if (!m_view)
            return nullptr;
        const auto fit = [view = m_view, window = window.get()] {
            // Rounds up so that no fraction of the view is cut off: an implicit width of 320.4
            // gives 321. Equal minimum and maximum sizes keep the user from resizing the window.
            const QSize size(qCeil(view->implicitWidth()), qCeil(view->implicitHeight()));
            view->setSize(size);
            window->setMinimumSize(size);
            window->setMaximumSize(size);
            window->resize(size);
        };
        fit();
        // The window is the context object, so both connections end when it is destroyed.
        QObject::connect(m_view, &QQuickItem::implicitWidthChanged, window.get(), fit);
        QObject::connect(m_view, &QQuickItem::implicitHeightChanged, window.get(), fit);
        m_window = std::move(window);
    }
    m_window->show();
    // A view that refreshes what it shows on each showing has windowShown().
    if (m_view->metaObject()->indexOfMethod("windowShown()") >= 0)
        QMetaObject::invokeMethod(m_view, "windowShown");
    m_window->raise();
    m_window->requestActivate();
    return m_window.get();
}
