#pragma once

#include "model/BaseDataType.h"
#include "model/DynamicOption.h"
#include "model/JSONValue.h"

#include <QDateTime>
#include <QList>
#include <QUrl>

#include <optional>

// One field of a JSON table and the way its value is shown or edited, chosen by the value's kind,
// the field's display type and whether the row may be edited.
struct JsonTableRow
{
    enum class Editor {
        None,        // the field is missing: its name only
        Link,        // read-only web address
        DateEditor,  // editable date-time
        DateText,    // read-only date-time, date and time side by side
        Dropdown,    // editable choice among the offered options
        TextField,   // editable text
        SecureField, // editable password
        Text,        // read-only text
        MaskedText,  // read-only password
    };

    QString key;
    QString name;
    std::optional<JSONValue> value;
    std::optional<BaseDataType> displayType;
    QList<DynamicOption> dynamicOptions;
    bool isEditable = false;

    Editor editor() const;
    // The value's display text; what the text field starts from.
    QString text() const;
    // For Link.
    QUrl url() const;
    // For DateEditor and DateText.
    std::optional<QDateTime> date() const;

    // A web address that a read-only row shows as a link: http, https or mailto, nothing that
    // would open a local file or another program.
    static std::optional<QUrl> linkUrl(const QString &text);
    static QString mask() { return QStringLiteral("••••••••"); }
};
