#include "QuickItemHelpers.h"

#include <QQuickWindow>
#include <QTest>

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
    while (spy.size() < count) {
        if (!spy.wait())
            return false;
    }
    return true;
}

void clickItem(QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->window());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}
