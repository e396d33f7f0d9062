#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class StatusItem;

// The tray icon and its window: a click on the icon opens or closes a frameless window placed at
// the icon (at the top right of the primary screen when the tray does not tell where the icon is),
// which closes when it loses the focus. Its open state is a property that an owner can bind both
// ways to a flag of its own. Lives on the GUI thread.
class MenuBarExtra : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)

public:
    struct Content
    {
        QString moduleUri;
        QString componentName;
        QVariantMap initialProperties;
    };

    // The window's content is made once, at the first opening. The status item and the engine must
    // outlive this object.
    MenuBarExtra(StatusItem &statusItem, QQmlEngine &engine, Content content, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    // Puts the icon into the tray.
    void install(const QString &title, const QIcon &image);
    StatusItem &statusItem() const { return m_statusItem; }
    // Null until the window was first opened.
    QQuickWindow *window() const { return m_window.get(); }

    bool isPresented() const { return m_isPresented; }
    void setPresented(bool isPresented);
    // Keeps `target`'s Boolean property `propertyName` (which must have a change signal) and the
    // open state equal, starting from the target's value.
    void bindPresented(QObject &target, const char *propertyName);

signals:
    void isPresentedChanged();

private slots:
    void syncFromTarget();

private:
    void ensureWindow();
    void placeWindow();
    void onActivated();
    void onWindowActiveChanged();

    StatusItem &m_statusItem;
    QQmlEngine &m_engine;
    Content m_content;
    QString m_title;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_view = nullptr;
    bool m_isPresented = false;
    QPointer<QObject> m_boundTarget;
    QMetaProperty m_boundProperty;
    // A click on the icon takes the focus from the open window first; that click must not reopen it.
    QElapsedTimer m_closedByFocusLoss;
};
