#pragma once

#include "model/DecodingError.h"
#include "model/UnicodeText.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// Reads records from JSON parsed by Qt, applying each record's rules: a required member that is
// missing or null fails, an optional one reads as absent, a wrong type fails, unknown members are
// ignored. Every failure is a DecodingError that carries the coding path; nothing partial escapes.
//
// Readers are callables (JsonDecoder &, const QJsonValue &) -> T: a record's static decode, or one
// of the member functions below, which std::invoke calls the same way.
class JsonDecoder
{
public:
    // Parses a whole body (any JSON value at the top level) and reads it.
    template <typename Reader>
    static auto decodeDocument(const QByteArray &json, Reader &&read)
    {
        JsonDecoder decoder;
        const QJsonValue root = parse(json);
        return std::invoke(std::forward<Reader>(read), decoder, root);
    }

    static QJsonValue parse(const QByteArray &json);

    QJsonObject object(const QJsonValue &value);
    QString string(const QJsonValue &value);
    bool boolean(const QJsonValue &value);
    // A string that must parse as a URL.
    QUrl url(const QJsonValue &value);

    template <auto readElement, template <typename...> class Container = QList>
    auto list(const QJsonValue &value)
    {
        using Element = std::invoke_result_t<decltype(readElement), JsonDecoder &, const QJsonValue &>;
        const QJsonArray array = checked(value, QJsonValue::Array, "an array").toArray();
        Container<Element> elements;
        elements.reserve(array.size());
        for (qsizetype index = 0; index < array.size(); ++index) {
            const PathGuard guard(*this, index);
            elements.push_back(std::invoke(readElement, *this, array.at(index)));
        }
        return elements;
    }

    template <auto readValue>
    auto map(const QJsonValue &value)
    {
        using Value = std::invoke_result_t<decltype(readValue), JsonDecoder &, const QJsonValue &>;
        const QJsonObject members = checked(value, QJsonValue::Object, "a dictionary").toObject();
        TextMap<Value> result;
        for (auto member = members.constBegin(); member != members.constEnd(); ++member) {
            const QString key = member.key();
            const PathGuard guard(*this, key);
            result.emplace_hint(result.end(), key, std::invoke(readValue, *this, member.value()));
        }
        return result;
    }

    template <typename Reader>
    auto required(const QJsonObject &object, QLatin1StringView key, Reader &&read)
    {
        const QJsonValue member = object.value(key);
        const PathGuard guard(*this, key);
        if (member.isUndefined())
            fail(DecodingError::Kind::KeyNotFound, QStringLiteral("No value associated with key \"%1\"").arg(key));
        if (member.isNull())
            fail(DecodingError::Kind::ValueNotFound, QStringLiteral("Expected a value but found null instead"));
        return std::invoke(std::forward<Reader>(read), *this, member);
    }

    template <typename Reader>
    auto optional(const QJsonObject &object, QLatin1StringView key, Reader &&read)
        -> std::optional<std::invoke_result_t<Reader, JsonDecoder &, const QJsonValue &>>
    {
        const QJsonValue member = object.value(key);
        if (member.isUndefined() || member.isNull())
            return std::nullopt;
        const PathGuard guard(*this, key);
        return std::invoke(std::forward<Reader>(read), *this, member);
    }

    [[noreturn]] void fail(DecodingError::Kind kind, const QString &debugDescription) const;
    [[noreturn]] void failTypeMismatch(const char *expected, const QJsonValue &found) const;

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

    const QJsonValue &checked(const QJsonValue &value, QJsonValue::Type type, const char *expected) const;
    QStringList codingPath() const;

    std::vector<PathComponent> m_path;
};
