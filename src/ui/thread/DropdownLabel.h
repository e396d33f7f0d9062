#pragma once

#include "model/DynamicOption.h"
#include "model/JSONValue.h"

#include <QList>

#include <optional>

// What the option dropdown shows for an argument's current value.
class DropdownLabel
{
public:
    static QString placeholder();

    // The label of the first option whose value is the value's display text, character for
    // character; the placeholder without a value or a match.
    static QString selectedOptionLabel(const QList<DynamicOption> &options, const std::optional<JSONValue> &value);
    // Grey only for a present value whose display text is empty.
    static bool isGray(const std::optional<JSONValue> &value);
};
