#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// A top-level window whose content is one view of Corvane.Shell, sized to the view's implicit size
// and not resizable. Made on first use; later openings bring it to the front with the keyboard.
class ShellWindow
{
public:
    ShellWindow(QString componentName, QString title);
    ~ShellWindow();

    // Makes the window on first use (null when the view cannot be made) and brings it forward.
    QQuickWindow *open(QQmlEngine &engine, const QVariantMap &initialProperties = {});
    QQuickWindow *window() const { return m_window.get(); }
    QQuickItem *view() const { return m_view; }

private:
    QString m_componentName;
    QString m_title;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_view = nullptr;
};
