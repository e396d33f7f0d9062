#pragma once

#include "model/DecodingError.h"
#include "model/JsonNode.h"
#include "model/JsonParser.h"
#include "model/UnicodeText.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Reads records from parsed JSON, applying each record's rules: a required member that is missing
// or null fails, an optional one reads as absent, a wrong type fails, unknown members are ignored.
// Every failure is a DecodingError that carries the coding path; nothing partial escapes.
//
// Readers are callables (JsonDecoder &, const JsonNode &) -> T: a record's static decode, or one
// of the member functions below, which std::invoke calls the same way.
class JsonDecoder
{
public:
    // Parses a whole body (any JSON value at the top level) and reads it.
    template <typename Reader>
    static auto decodeDocument(const QByteArray &json, Reader &&read)
    {
        const std::vector<JsonNode> nodes = JsonParser::parse(json);
        JsonDecoder decoder;
        return std::invoke(std::forward<Reader>(read), decoder, nodes.front());
    }

    const JsonNode &object(const JsonNode &value);
    QString string(const JsonNode &value);
    bool boolean(const JsonNode &value);
    // A string that must parse as a URL.
    QUrl url(const JsonNode &value);

    template <auto readElement, template <typename...> class Container = QList>
    auto list(const JsonNode &value)
    {
        using Element = std::invoke_result_t<decltype(readElement), JsonDecoder &, const JsonNode &>;
        const JsonNode &array = checked(value, JsonNode::Type::Array, "an array");
        Container<Element> elements;
        elements.reserve(array.size());
        const JsonNode *element = array.firstChild();
        for (qsizetype index = 0; index < array.size(); ++index, element = element->next()) {
            const PathGuard guard(*this, index);
            elements.push_back(std::invoke(readElement, *this, *element));
        }
        return elements;
    }

    template <auto readValue>
    auto map(const JsonNode &value)
    {
        using Value = std::invoke_result_t<decltype(readValue), JsonDecoder &, const JsonNode &>;
        TextMap<Value> result;
        for (const auto &[key, member] : uniqueMembers(checked(value, JsonNode::Type::Object, "a dictionary"))) {
            const PathGuard guard(*this, key);
            result.emplace_hint(result.end(), key, std::invoke(readValue, *this, *member));
        }
        return result;
    }

    template <typename Reader>
    auto required(const JsonNode &object, QLatin1StringView key, Reader &&read)
    {
        const JsonNode *const member = object.member(key);
        const PathGuard guard(*this, key);
        if (!member)
            fail(DecodingError::Kind::KeyNotFound, QStringLiteral("No value associated with key \"%1\"").arg(key));
        if (member->isNull())
            fail(DecodingError::Kind::ValueNotFound, QStringLiteral("Expected a value but found null instead"));
        return std::invoke(std::forward<Reader>(read), *this, *member);
    }

    template <typename Reader>
    auto optional(const JsonNode &object, QLatin1StringView key, Reader &&read)
        -> std::optional<std::invoke_result_t<Reader, JsonDecoder &, const JsonNode &>>
    {
        const JsonNode *const member = object.member(key);
        if (!member || member->isNull())
            return std::nullopt;
        const PathGuard guard(*this, key);
        return std::invoke(std::forward<Reader>(read), *this, *member);
    }

    [[noreturn]] void fail(DecodingError::Kind kind, const QString &debugDescription) const;
    [[noreturn]] void failTypeMismatch(const char *expected, const JsonNode &found) const;

private:
    struct PathComponent
    {
        QLatin1StringView literal;
        QString name;
        qsizetype index = -1;
    };

    class PathGuard
    {
    public:
        PathGuard(JsonDecoder &decoder, QLatin1StringView key) : m_decoder(decoder) { m_decoder.m_path.push_back({key, {}, -1}); }
        PathGuard(JsonDecoder &decoder, const QString &key) : m_decoder(decoder) { m_decoder.m_path.push_back({{}, key, -1}); }
        PathGuard(JsonDecoder &decoder, qsizetype index) : m_decoder(decoder) { m_decoder.m_path.push_back({{}, {}, index}); }
        ~PathGuard() { m_decoder.m_path.pop_back(); }
        PathGuard(const PathGuard &) = delete;
        PathGuard &operator=(const PathGuard &) = delete;

    private:
        JsonDecoder &m_decoder;
    };

    JsonDecoder() = default;

    // An object's members sorted by name in code-point order, a name given more than once with its
    // last value. Read in this order, the first of canonically equivalent names is the one kept.
    static std::vector<std::pair<QString, const JsonNode *>> uniqueMembers(const JsonNode &object);

    const JsonNode &checked(const JsonNode &value, JsonNode::Type type, const char *expected) const;
    QStringList codingPath() const;

    std::vector<PathComponent> m_path;
};
