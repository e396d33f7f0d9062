#pragma once

#include "ui/shell/ShellWindow.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

// The application's one settings window (SettingsView), as the menu's "Settings…" opens it.
class SettingsWindow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SettingsWindow(QQmlEngine &engine, QObject *parent = nullptr);
    static SettingsWindow *create(QQmlEngine *engine, QJSEngine *);

    // Opens the window and brings the application and the window to the front.
    Q_INVOKABLE void open();
    QQuickWindow *window() const { return m_window.window(); }

private:
    QQmlEngine &m_engine;
    ShellWindow m_window;
};
