#pragma once

#include "model/InputSpec.h"
#include "ui/thread/JsonTableRow.h"

#include <QList>

#include <optional>

// The rows of a JSON table: by the schemas (their order, names and display types, only the fields
// they name) or, without schemas, every key of the object in ascending order and read-only.
class JsonTableLayout
{
public:
    static QList<JsonTableRow> rows(const JSONValue::Object &json, const TextMap<QList<DynamicOption>> &dynamicOptions,
                                    const std::optional<QList<InputSpec>> &schemas, bool isEditable);
};
