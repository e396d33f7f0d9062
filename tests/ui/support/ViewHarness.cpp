/*
 * Instantiates a QML type by name and shows it in a window. create() compiles a small document,
 * puts the resulting item under the window's content item, fits the window to it when no size was
 * given, and waits for exposure.
 */
#include "ViewHarness.h"

#include "QuickItemHelpers.h"

#include <QQmlComponent>
#include <QtMath>

ViewHarness::ViewHarness(const QString &moduleUri, std::optional<QSize> windowSize)
    : m_moduleUri(moduleUri), m_windowSize(windowSize), m_window(std::make_unique<QQuickWindow>())
{
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (m_windowSize)
        m_window->resize(*m_windowSize);
}

ViewHarness::~ViewHarness()
{
    // The view goes first, while its window and engine still exist.
    m_item.reset();
}

QQuickItem *ViewHarness::create(const QString &componentName, const QVariantMap &properties)
{
    QQmlComponent component(&m_engine);
    // Qt 6.4 has no loadFromModule(): a one-line document instantiates the module's type.
    component.setData(QStringLiteral("import %1\n%2 {}\n").arg(m_moduleUri, componentName).toUtf8(), QUrl());
    QObject *object = component.isError() ? nullptr : component.createWithInitialProperties(properties);
    if (!object) {
        m_errors = component.errorString();
        return nullptr;
    }
    // The harness owns the view: a second create() deletes the earlier one, and pointers to it end
    // here.
    m_item.reset(qobject_cast<QQuickItem *>(object));
    m_item->setParentItem(m_window->contentItem());
    if (!m_windowSize)
        followImplicitSize();
    m_window->show();
    // Not fatal: the item is still returned, and errors() alone tells of it.
    if (!waitForExposed(m_window.get()))
        m_errors = QStringLiteral("window not exposed");
    return m_item.get();
}

void ViewHarness::followImplicitSize()
{
    const auto fit = [item = m_item.get(), window = m_window.get()] {
        item->setSize(QSizeF(item->implicitWidth(), item->implicitHeight()));
        // Rounds up so that nothing is cut off: 200.4 becomes 201, and an empty view still gets a
        // window of 1 by 1.
        window->resize(qMax(1, qCeil(item->implicitWidth())), qMax(1, qCeil(item->implicitHeight())));
    };
    fit();
    QObject::connect(m_item.get(), &QQuickItem::implicitHeightChanged, m_item.get(), fit);
    QObject::connect(m_item.get(), &QQuickItem::implicitWidthChanged, m_item.get(), fit);
}
