/*
 * Finds, waits for and clicks items of a Qt Quick scene. The frame-based waits share one path:
 * waitForItem() and waitForExposed() pass a condition to waitForFrameUntil(), which has
 * waitForSignalUntil() recheck it on frameSwapped. A wait that runs out of time returns false or
 * null without failing the test, so the caller has to check the result.
 */
#include "QuickItemHelpers.h"

#include "SignalWait.h"

#include <QMetaProperty>
#include <QTest>

namespace {

void collectAccessibleNames(QAccessibleInterface *element, QAccessible::Role role, QStringList &names)
{
    // An invisible element hides its whole subtree from the result, even children that are not
    // marked invisible themselves.
    if (!element || element->state().invisible)
        return;
    if (element->role() == role)
        names.append(element->text(QAccessible::Name));
    for (int index = 0; index < element->childCount(); ++index)
        collectAccessibleNames(element->child(index), role, names);
}

} // namespace

QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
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
    for (QQuickItem *child : root->childItems())
        found.append(findItems(child, objectName));
    return found;
}

bool isShown(const QQuickItem *item)
{
    return item && item->isVisible();
}

bool waitForCount(QSignalSpy &spy, qsizetype count)
{
    // Signals already counted return at once. The timeout of wait() starts anew for each missing
    // signal, so it does not limit the total time.
    while (spy.size() < count) {
        if (!spy.wait())
            return false;
    }
    return true;
}

bool waitForFrameUntil(QQuickWindow *window, const std::function<bool()> &condition, int timeoutMilliseconds)
{
    return waitForSignalUntil(window, &QQuickWindow::frameSwapped, condition, timeoutMilliseconds);
}

QQuickItem *waitForItem(QQuickItem *root, const QString &objectName, const std::function<bool(const QQuickItem *)> &condition,
                        int timeoutMilliseconds)
{
    QQuickItem *found = nullptr;
    waitForFrameUntil(
        root->window(),
        [&] {
            QQuickItem *item = findItem(root, objectName);
            // Assigned on every check, so an item that matched earlier but no longer does is not
            // returned.
            found = item && (!condition || condition(item)) ? item : nullptr;
            return found != nullptr;
        },
        timeoutMilliseconds);
    return found;
}

bool waitForExposed(QQuickWindow *window)
{
    return waitForFrameUntil(window, [window] { return window->isExposed(); });
}

bool waitForProperty(QObject *object, const char *name, const QVariant &value, int timeoutMilliseconds)
{
    // An unknown name gives index -1 and an invalid property without a notify signal, so the
    // function returns false without waiting.
    const QMetaProperty property = object->metaObject()->property(object->metaObject()->indexOfProperty(name));
    return property.hasNotifySignal()
        && waitForSignalUntil(object, property.notifySignal(), [&] { return property.read(object) == value; }, timeoutMilliseconds);
}

void clickItem(QQuickItem *item)
{
    // A failed QVERIFY returns from this function alone; the calling test runs on with the failure
    // recorded.
    QVERIFY(item);
    QVERIFY(item->window());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QStringList accessibleNames(QQuickWindow *window, QAccessible::Role role)
{
    QStringList names;
    collectAccessibleNames(QAccessible::queryAccessibleInterface(window), role, names);
    return names;
}
