/*
 * Turns a JSON object into table rows and keeps no state: each call builds the list anew, with
 * copies of the values and options. JsonTableRow::editor() later chooses the presentation from the
 * fields filled in here.
 */
#include "ui/thread/JsonTableLayout.h"

#include <algorithm>

QList<JsonTableRow> JsonTableLayout::rows(const JSONValue::Object &json,
                                          const TextMap<QList<DynamicOption>> &dynamicOptions,
                                          const std::optional<QList<InputSpec>> &schemas, bool isEditable)
{
    QList<JsonTableRow> rows;
    // A schema list that is present but empty gives no rows; only nullopt leads to the listing by
    // key.
    if (schemas) {
        for (const InputSpec &spec : *schemas) {
            JsonTableRow row;
            row.key = spec.key;
            row.name = spec.name;
            // A field missing from the object keeps its row, with an empty value.
            if (const auto entry = json.find(spec.key); entry != json.end())
                row.value = entry->second;
            row.displayType = spec.displayType;
            if (const auto options = dynamicOptions.find(spec.key); options != dynamicOptions.end())
                row.dynamicOptions = options->second;
            row.isEditable = isEditable;
            rows.append(row);
        }
        return rows;
    }
    QStringList keys;
    for (const auto &[key, value] : json)
        keys.append(key);
    // Plain comparison of the texts' code units, so "C" comes before "a".
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    for (const QString &key : keys) {
        JsonTableRow row;
        row.key = key;
        row.name = key;
        row.value = json.at(key);
        rows.append(row);
    }
    return rows;
}
