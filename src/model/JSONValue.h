#pragma once

#include "model/UnicodeText.h"

#include <QString>

#include <variant>
#include <vector>

class JsonDecoder;
class JsonNode;
class JsonWriter;

// Any JSON value whose shape is not known in advance: action arguments and results.
class JSONValue
{
public:
    // The case order is the case index that hashing feeds.
    enum class Kind { String, Integer, Double, Object, Array, Bool, Null };

    using Object = TextMap<JSONValue>;
    using Array = std::vector<JSONValue>;

    JSONValue() = default; // null

    static JSONValue fromString(QString text) { return JSONValue(Storage(std::in_place_index<0>, std::move(text))); }
    static JSONValue fromInteger(qint64 value) { return JSONValue(Storage(std::in_place_index<1>, value)); }
    static JSONValue fromDouble(double value) { return JSONValue(Storage(std::in_place_index<2>, value)); }
    static JSONValue fromObject(Object members) { return JSONValue(Storage(std::in_place_index<3>, std::move(members))); }
    static JSONValue fromArray(Array elements) { return JSONValue(Storage(std::in_place_index<4>, std::move(elements))); }
    static JSONValue fromBool(bool value) { return JSONValue(Storage(std::in_place_index<5>, value)); }
    static JSONValue null() { return JSONValue(); }

    Kind kind() const { return Kind(m_storage.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // Payload accessors; each requires the matching kind.
    const QString &string() const { return std::get<0>(m_storage); }
    qint64 integer() const { return std::get<1>(m_storage); }
    double doubleValue() const { return std::get<2>(m_storage); }
    const Object &object() const { return std::get<3>(m_storage); }
    const Array &array() const { return std::get<4>(m_storage); }
    bool boolean() const { return std::get<5>(m_storage); }

    // A number is an integer when its text is an integral value in the 64-bit range, else a double.
    static JSONValue decode(JsonDecoder &decoder, const JsonNode &value);
    void encode(JsonWriter &writer) const;

    // Compact JSON text; NaN and infinities, which JSON cannot hold, print as null.
    QString compactJSONString() const;
    // The text shown for the value: strings bare, doubles keeping ".0", containers compact.
    QString displayString() const;

    friend bool operator==(const JSONValue &a, const JSONValue &b);

    // Independent of the member order, consistent with equality.
    static size_t hashMembers(const Object &members, size_t seed);

private:
    using Storage = std::variant<QString, qint64, double, Object, Array, bool, std::monostate>;

    explicit JSONValue(Storage storage) : m_storage(std::move(storage)) {}

    Storage m_storage{std::in_place_index<6>};
};

size_t qHash(const JSONValue &value, size_t seed = 0);
