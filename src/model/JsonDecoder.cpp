#include "model/JsonDecoder.h"

#include <algorithm>

namespace {

const char *describeType(const JsonNode &value)
{
    switch (value.type()) {
    case JsonNode::Type::Null:
        return "null";
    case JsonNode::Type::Bool:
        return "a Boolean";
    case JsonNode::Type::Integer:
    case JsonNode::Type::Double:
        return "a number";
    case JsonNode::Type::String:
        return "a string";
    case JsonNode::Type::Array:
        return "an array";
    case JsonNode::Type::Object:
        break;
    }
    return "a dictionary";
}

// UTF-16 compared in code-point order: surrogates, which stand for code points above U+FFFF, sort
// after U+E000 to U+FFFF.
bool codePointLess(const QString &a, const QString &b)
{
    const auto mismatch = std::mismatch(a.cbegin(), a.cend(), b.cbegin(), b.cend());
    if (mismatch.second == b.cend())
        return false;
    if (mismatch.first == a.cend())
        return true;
    const auto rank = [](QChar unit) -> char32_t {
        const char32_t value = unit.unicode();
        if (value < 0xD800)
            return value;
        return value < 0xE000 ? value + 0x2000 : value - 0x800;
    };
    return rank(*mismatch.first) < rank(*mismatch.second);
}

} // namespace

std::vector<std::pair<QString, const JsonNode *>> JsonDecoder::uniqueMembers(const JsonNode &object)
{
    std::vector<std::pair<QString, const JsonNode *>> members;
    members.reserve(size_t(object.size()));
    const JsonNode *name = object.firstChild();
    for (qsizetype index = 0; index < object.size(); ++index) {
        const JsonNode *value = name + 1;
        members.emplace_back(name->string(), value);
        name = value->next();
    }
    std::stable_sort(members.begin(), members.end(), [](const auto &a, const auto &b) { return codePointLess(a.first, b.first); });
    // Of equal names keep the last, which the stable sort left last.
    const auto kept = std::unique(members.rbegin(), members.rend(), [](const auto &a, const auto &b) { return a.first == b.first; });
    members.erase(members.begin(), kept.base());
    return members;
}

const JsonNode &JsonDecoder::checked(const JsonNode &value, JsonNode::Type type, const char *expected) const
{
    if (value.type() != type) {
        if (value.isNull())
            fail(DecodingError::Kind::ValueNotFound,
                 QStringLiteral("Expected %1 but found null instead").arg(QLatin1StringView(expected)));
        failTypeMismatch(expected, value);
    }
    return value;
}

const JsonNode &JsonDecoder::object(const JsonNode &value)
{
    return checked(value, JsonNode::Type::Object, "a dictionary");
}

QString JsonDecoder::string(const JsonNode &value)
{
    return checked(value, JsonNode::Type::String, "a string").string();
}

bool JsonDecoder::boolean(const JsonNode &value)
{
    return checked(value, JsonNode::Type::Bool, "a Boolean").boolean();
}

QUrl JsonDecoder::url(const JsonNode &value)
{
    const QString text = string(value);
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        fail(DecodingError::Kind::DataCorrupted, QStringLiteral("Invalid URL string"));
    return url;
}

void JsonDecoder::fail(DecodingError::Kind kind, const QString &debugDescription) const
{
    throw DecodingError(kind, codingPath(), debugDescription);
}

void JsonDecoder::failTypeMismatch(const char *expected, const JsonNode &found) const
{
    fail(DecodingError::Kind::TypeMismatch, QStringLiteral("Expected to decode %1 but found %2 instead")
                                                 .arg(QLatin1StringView(expected), QLatin1StringView(describeType(found))));
}

QStringList JsonDecoder::codingPath() const
{
    QStringList path;
    path.reserve(qsizetype(m_path.size()));
    for (const PathComponent &component : m_path) {
        if (component.index >= 0)
            path.append(QStringLiteral("Index %1").arg(component.index));
        else if (!component.literal.isEmpty())
            path.append(component.literal);
        else
            path.append(component.name);
    }
    return path;
}
