/*
 * Works on the value's display text, not its JSON type. Without a value the placeholder shows and
 * is not grey; an empty display text is grey, yet can still match an option.
 */
#include "ui/thread/DropdownLabel.h"

#include <QCoreApplication>

QString DropdownLabel::placeholder()
{
    return QCoreApplication::translate("Dropdown", "Select an option");
}

QString DropdownLabel::selectedOptionLabel(const QList<DynamicOption> &options, const std::optional<JSONValue> &value)
{
    if (!value)
        return placeholder();
    const QString shown = value->displayString();
    for (const DynamicOption &option : options) {
        if (option.value == shown)
            return option.label;
    }
    return placeholder();
}

bool DropdownLabel::isGray(const std::optional<JSONValue> &value)
{
    return value && value->displayString().isEmpty();
}
