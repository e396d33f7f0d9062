#include "ui/shell/SettingsWindow.h"

#include <QQmlEngine>

SettingsWindow::SettingsWindow(QQmlEngine &engine, QObject *parent)
    : QObject(parent), m_engine(engine), m_window(QStringLiteral("SettingsView"), tr("Corvane Settings"))
{
}

SettingsWindow *SettingsWindow::create(QQmlEngine *engine, QJSEngine *)
{
    // The engine owns the singleton and destroys it before itself.
    return new SettingsWindow(*engine);
}

void SettingsWindow::open()
{
    m_window.open(m_engine);
}
