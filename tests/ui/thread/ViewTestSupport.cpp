/*
 * Hosts a component of the thread module in a window of fixed size and looks up what it shows.
 * create() compiles, instantiates, parents and shows the component; the item it returns is the
 * root for the finders, while accessibleNames() starts from the window instead.
 */
#include "ViewTestSupport.h"

#include <QQmlComponent>
#include <QTest>

ViewHarness::ViewHarness() : m_window(std::make_unique<QQuickWindow>())
{
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_window->resize(600, 700);
}

ViewHarness::~ViewHarness()
{
    // Deletes the view while the window and the engine are still there.
    m_item.reset();
}

QQuickItem *ViewHarness::create(const QString &componentName, const QVariantMap &properties)
{
    QQmlComponent component(&m_engine);
    // Qt 6.4 has no loadFromModule(): a one-line document instantiates the module's type.
    component.setData(QStringLiteral("import Corvane.Thread\n%1 {}\n").arg(componentName).toUtf8(), QUrl());
    // Catches errors in the document, such as a type the module lacks. A required property that
    // was not passed shows up later, when creation returns null.
    if (component.isError()) {
        m_errors = component.errorString();
        return nullptr;
    }
    QObject *object = component.createWithInitialProperties(properties);
    if (!object) {
        m_errors = component.errorString();
        return nullptr;
    }
    m_item.reset(qobject_cast<QQuickItem *>(object));
    // Sets the visual parent alone; deleting the item remains the task of m_item.
    m_item->setParentItem(m_window->contentItem());
    m_window->show();
    // A window that is not exposed still yields the item, so errors() has to be read as well.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        m_errors = QStringLiteral("window not exposed");
    return m_item.get();
}

namespace {

void collectAccessibleNames(QAccessibleInterface *element, QAccessible::Role role, QStringList &names)
{
    if (!element || element->state().invisible)
        return;
    if (element->role() == role)
        names.append(element->text(QAccessible::Name));
    for (int index = 0; index < element->childCount(); ++index)
        collectAccessibleNames(element->child(index), role, names);
}

} // namespace

QStringList accessibleNames(QQuickWindow *window, QAccessible::Role role)
{
    QStringList names;
    collectAccessibleNames(QAccessible::queryAccessibleInterface(window), role, names);
    return names;
}

QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    // Depth first: a match deep inside the first child wins over a direct match in the second.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == objectName)
        found.append(root);
    // A match does not end the descent, so nested items of the same name are both listed, the
    // outer one first.
    for (QQuickItem *child : root->childItems())
        found.append(findItems(child, objectName));
    return found;
}
