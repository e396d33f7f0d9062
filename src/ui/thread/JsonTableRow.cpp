/*
 * Chooses a row's presentation by tests in a fixed order, where the first match wins. url() and
 * date() parse the text again with the same functions that editor() used for its choice.
 */
#include "ui/thread/JsonTableRow.h"

#include "ui/thread/ArgumentDate.h"

namespace {

bool isStringValue(const std::optional<JSONValue> &value)
{
    return value && value->kind() == JSONValue::Kind::String;
}

} // namespace

std::optional<QUrl> JsonTableRow::linkUrl(const QString &text)
{
    // Strict parsing rejects malformed text instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || text.contains(u' '))
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return url;
    // A mailto address has no host, so its path is checked: "mailto:" alone is no link.
    if (scheme == u"mailto" && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

JsonTableRow::Editor JsonTableRow::editor() const
{
    const bool untyped = !displayType;
    if (isStringValue(value) && (untyped || displayType == BaseDataType::Url) && !isEditable && linkUrl(value->string()))
        return Editor::Link;
    // A Datetime text that does not parse falls through to the text editors below.
    if (isStringValue(value) && (untyped || displayType == BaseDataType::Datetime) && ArgumentDate::parse(value->string()))
        return isEditable ? Editor::DateEditor : Editor::DateText;
    // Tested before the missing value, so that a choice can be made where none exists yet.
    if (displayType == BaseDataType::Dynamic && isEditable)
        return Editor::Dropdown;
    if (!value)
        return Editor::None;
    const bool password = displayType == BaseDataType::Password;
    if (isEditable)
        return password ? Editor::SecureField : Editor::TextField;
    return password ? Editor::MaskedText : Editor::Text;
}

QString JsonTableRow::text() const
{
    return value ? value->displayString() : QString();
}

QUrl JsonTableRow::url() const
{
    return isStringValue(value) ? linkUrl(value->string()).value_or(QUrl()) : QUrl();
}

std::optional<QDateTime> JsonTableRow::date() const
{
    return isStringValue(value) ? ArgumentDate::parse(value->string()) : std::nullopt;
}
