#pragma once

#include <QQmlEngine>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

// Creates a view of Corvane.Shell with its initial properties inside a shown window of the view's
// implicit size, so that QTest can click into it.
class ShellViewHarness
{
public:
    ShellViewHarness();
    ~ShellViewHarness();

    // Null (and errors() says why) when the component cannot be made.
    QQuickItem *create(const QString &componentName, const QVariantMap &properties = {});
    QQuickWindow *window() const { return m_window.get(); }
    QQmlEngine &engine() { return m_engine; }
    QString errors() const { return m_errors; }

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_item;
    QString m_errors;
};

// The first item under `root` with that objectName, or null.
QQuickItem *findItem(QQuickItem *root, const QString &objectName);
// Whether the item and all its parents are visible.
bool isShown(const QQuickItem *item);
// Waits in the event loop until the spy has seen `count` signals (QTest's clicks may already
// have run what the click started).
bool waitForCount(QSignalSpy &spy, qsizetype count);
// A left click in the middle of the item.
void clickItem(QQuickItem *item);
