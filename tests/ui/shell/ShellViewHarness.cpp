/*
 * Builds a view from a component name, puts it into a real window and keeps that window at the
 * view's implicit size. The free functions then find items in the view, click them and wait for
 * the signals that follow.
 */
#include "ShellViewHarness.h"

#include <QQmlComponent>
#include <QTest>

ShellViewHarness::ShellViewHarness() : m_window(std::make_unique<QQuickWindow>())
{
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

ShellViewHarness::~ShellViewHarness()
{
    // The view goes first, while its window and engine still exist.
    m_item.reset();
}

QQuickItem *ShellViewHarness::create(const QString &componentName, const QVariantMap &properties)
{
    QQmlComponent component(&m_engine);
    // Qt 6.4 has no loadFromModule(): a one-line document instantiates the module's type.
    component.setData(QStringLiteral("import Corvane.Shell\n%1 {}\n").arg(componentName).toUtf8(), QUrl());
    QObject *object = component.isError() ? nullptr : component.createWithInitialProperties(properties);
    if (!object) {
        m_errors = component.errorString();
        return nullptr;
    }
    m_item.reset(qobject_cast<QQuickItem *>(object));
    m_item->setParentItem(m_window->contentItem());
    const auto fit = [item = m_item.get(), window = m_window.get()] {
        item->setSize(QSizeF(item->implicitWidth(), item->implicitHeight()));
        // Rounding up keeps a fractional size from being cut, and a view without a size still gets
        // a 1 by 1 window.
        window->resize(qMax(1, qCeil(item->implicitWidth())), qMax(1, qCeil(item->implicitHeight())));
    };
    fit();
    // The item is also the connection's context, so the captured pointer is not used after its
    // deletion.
    QObject::connect(m_item.get(), &QQuickItem::implicitHeightChanged, m_item.get(), fit);
    QObject::connect(m_item.get(), &QQuickItem::implicitWidthChanged, m_item.get(), fit);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        m_errors = QStringLiteral("window not exposed");
    return m_item.get();
}

QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    // Depth first, so a match deep in the first child comes before the second child itself.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

bool isShown(const QQuickItem *item)
{
    return item && item->isVisible();
}

void clickItem(QQuickItem *item)
{
    // A failed QVERIFY leaves this function only; the calling test goes on.
    QVERIFY(item);
    QVERIFY(item->window());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

bool waitForCount(QSignalSpy &spy, qsizetype count)
{
    // The time limit of wait() starts anew after each signal.
    while (spy.size() < count) {
        if (!spy.wait())
            return false;
    }
    return true;
}
