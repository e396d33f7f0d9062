#pragma once

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

// Creates a component of Corvane.Thread with its required properties inside a shown window, so
// that QTest can type and click into it.
class ViewHarness
{
public:
    ViewHarness();
    ~ViewHarness();

    // Null (and a failed QVERIFY in the caller) when the component has errors.
    QQuickItem *create(const QString &componentName, const QVariantMap &properties);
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
// Every item under `root` with that objectName, in tree order.
QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName);
// The names of the visible elements of that role in the window's accessibility tree, in tree
// order: what a screen reader finds there.
QStringList accessibleNames(QQuickWindow *window, QAccessible::Role role);
