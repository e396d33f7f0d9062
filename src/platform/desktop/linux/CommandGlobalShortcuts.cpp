#include "platform/desktop/linux/CommandGlobalShortcuts.h"

#include "diagnostics/Log.h"
#include "platform/desktop/linux/GnomeCustomKeybindings.h"
#include "platform/desktop/linux/ShortcutTrigger.h"

#include <QRegularExpression>

bool CommandGlobalShortcuts::canAddCommandBindings() const
{
    return GnomeCustomKeybindings::isAvailable();
}

bool CommandGlobalShortcuts::addCommandBinding(const KeyboardShortcutName &name, const QString &command, QKeyCombination combination)
{
    const std::optional<QString> binding = ShortcutTrigger::gtkAccelerator(combination);
    QString id = QStringLiteral("corvane-") + name.rawValue;
    id.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("-"));
    const bool added = binding && GnomeCustomKeybindings::set(id, name.description.isEmpty() ? name.rawValue : name.description, command, *binding);
    Log::info(QStringLiteral("addCommandBinding(_:) ") + command + (added ? QStringLiteral(" bound to ") + binding.value_or(QString())
                                                                          : QStringLiteral(" not added to GNOME's keyboard shortcuts")),
              QStringLiteral("GlobalShortcuts"));
    return added;
}
