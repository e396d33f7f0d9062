#pragma once

#include <QAccessible>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

// The first item under `root` with that objectName, or null.
QQuickItem *findItem(QQuickItem *root, const QString &objectName);
// Every item under `root` with that objectName, in tree order.
QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName);
// Whether the item and all its parents are visible.
bool isShown(const QQuickItem *item);
// Waits in the event loop until the spy has seen `count` signals (QTest's clicks may already
// have run what the click started).
bool waitForCount(QSignalSpy &spy, qsizetype count);
// A left click in the middle of the item.
void clickItem(QQuickItem *item);
// The names of the visible elements of that role in the window's accessibility tree, in tree
// order: what a screen reader finds there.
QStringList accessibleNames(QQuickWindow *window, QAccessible::Role role);
