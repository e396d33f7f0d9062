#pragma once

#include <QAccessible>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <functional>

// The first item under `root` with that objectName, or null.
QQuickItem *findItem(QQuickItem *root, const QString &objectName);
// Every item under `root` with that objectName, in tree order.
QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName);
// Whether the item and all its parents are visible.
bool isShown(const QQuickItem *item);
// Waits in the event loop until the spy has seen `count` signals (QTest's clicks may already
// have run what the click started).
bool waitForCount(QSignalSpy &spy, qsizetype count);
// Waits in the event loop until the condition holds, checking it again after each frame that the
// window draws: any change to its items schedules one.
bool waitForFrameUntil(QQuickWindow *window, const std::function<bool()> &condition, int timeoutMilliseconds = 5000);
// Waits until findItem(root, objectName) finds an item that meets the condition (any, without one),
// checking again after each frame of the root's window. The item, or null once the time is up.
QQuickItem *waitForItem(QQuickItem *root, const QString &objectName,
                        const std::function<bool(const QQuickItem *)> &condition = {}, int timeoutMilliseconds = 5000);
// Waits until the window is exposed; its first frame follows the exposure.
bool waitForExposed(QQuickWindow *window);
// Waits until the object's property has the value, checking again on the property's notify signal.
bool waitForProperty(QObject *object, const char *name, const QVariant &value, int timeoutMilliseconds = 5000);
// A left click in the middle of the item.
void clickItem(QQuickItem *item);
// The names of the visible elements of that role in the window's accessibility tree, in tree
// order: what a screen reader finds there.
QStringList accessibleNames(QQuickWindow *window, QAccessible::Role role);
