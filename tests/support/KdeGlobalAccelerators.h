#pragma once

#include <QString>
#include <QStringList>

// KDE's global-accelerator service, which holds the shortcuts that the GlobalShortcuts portal binds:
// pressing one of them the way the keys would, without a keyboard.
namespace KdeGlobalAccelerators {

// The component that KDE keeps a portal session's shortcuts in, named after the application and
// its session; empty when there is none.
QString shortcutsComponent();
// The names of the component's shortcuts (a shortcut bound again for new keys gets a name of its own).
QStringList shortcutNames(const QString &component);
// Waits until the program's component holds the shortcut. KDE tells no one when it has bound one:
// the names are read on a timer of the event loop.
bool waitForShortcut(const QString &name, int timeoutMilliseconds);
// What a press of the shortcut's keys does; false, with the service's error, when it refused.
bool invoke(const QString &component, const QString &name, QString *error = nullptr);

} // namespace KdeGlobalAccelerators
