#include "model/JSONValue.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

#include <QHashFunctions>

#include <bit>

JSONValue JSONValue::decode(JsonDecoder &decoder, const JsonNode &value)
{
    switch (value.type()) {
    case JsonNode::Type::String:
        return fromString(value.string());
    case JsonNode::Type::Bool:
        return fromBool(value.boolean());
    case JsonNode::Type::Integer:
        return fromInteger(value.integer());
    case JsonNode::Type::Double:
        return fromDouble(value.doubleValue());
    case JsonNode::Type::Array:
        return fromArray(decoder.list<&JSONValue::decode, std::vector>(value));
    case JsonNode::Type::Object:
        return fromObject(decoder.map<&JSONValue::decode>(value));
    case JsonNode::Type::Null:
        return null();
    }
    decoder.fail(DecodingError::Kind::TypeMismatch, QStringLiteral("Unsupported JSON type"));
}

void JSONValue::encode(JsonWriter &writer) const
{
    switch (kind()) {
    case Kind::String:
        writer.string(string());
        break;
    case Kind::Integer:
        writer.integer(integer());
        break;
    case Kind::Double:
        writer.number(doubleValue());
        break;
    case Kind::Object:
        writer.beginObject();
        for (const auto &[name, member] : object()) {
            writer.key(QStringView(name));
            member.encode(writer);
        }
        writer.endObject();
        break;
    case Kind::Array:
        writer.beginArray();
        for (const JSONValue &element : array())
            element.encode(writer);
        writer.endArray();
        break;
    case Kind::Bool:
        writer.boolean(boolean());
        break;
    case Kind::Null:
        writer.null();
        break;
    }
}

QString JSONValue::compactJSONString() const
{
    JsonWriter writer(JsonWriter::NonFiniteDoubles::WriteNull);
    encode(writer);
    return QString::fromUtf8(writer.data());
}

QString JSONValue::displayString() const
{
    switch (kind()) {
    case Kind::String:
        return string();
    case Kind::Integer:
        return QString::number(integer());
    case Kind::Double:
        return QString::fromLatin1(JsonWriter::doubleText(doubleValue(), true));
    case Kind::Bool:
        return boolean() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Object:
    case Kind::Array:
        break;
    }
    return compactJSONString();
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::String:
        return textEquals(a.string(), b.string());
    case JSONValue::Kind::Integer:
        return a.integer() == b.integer();
    case JSONValue::Kind::Double:
        return a.doubleValue() == b.doubleValue();
    case JSONValue::Kind::Object: {
        // Both maps are ordered by the same text order, so equal maps line up member by member.
        const JSONValue::Object &left = a.object();
        const JSONValue::Object &right = b.object();
        return left.size() == right.size()
            && std::equal(left.begin(), left.end(), right.begin(), [](const auto &x, const auto &y) {
                   return textEquals(x.first, y.first) && x.second == y.second;
               });
    }
    case JSONValue::Kind::Array:
        return a.array() == b.array();
    case JSONValue::Kind::Bool:
        return a.boolean() == b.boolean();
    case JSONValue::Kind::Null:
        return true;
    }
    return false;
}

size_t JSONValue::hashMembers(const Object &members, size_t seed)
{
    size_t sum = 0; // a sum, so the member order does not matter
    for (const auto &[name, member] : members)
        sum += qHashMulti(seed, textHash(name), qHash(member, seed));
    return sum;
}

size_t qHash(const JSONValue &value, size_t seed)
{
    size_t hash = qHash(int(value.kind()), seed);
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return qHashMulti(seed, hash, textHash(value.string()));
    case JSONValue::Kind::Integer:
        return qHashMulti(seed, hash, value.integer());
    case JSONValue::Kind::Double: {
        const double number = value.doubleValue();
        return qHashMulti(seed, hash, number == 0 ? quint64(0) : std::bit_cast<quint64>(number));
    }
    case JSONValue::Kind::Object:
        return qHashMulti(seed, hash, JSONValue::hashMembers(value.object(), seed));
    case JSONValue::Kind::Array:
        hash = qHashMulti(seed, hash, value.array().size());
        for (const JSONValue &element : value.array())
            hash = qHashMulti(seed, hash, qHash(element, seed));
        return hash;
    case JSONValue::Kind::Bool:
        return qHashMulti(seed, hash, value.boolean());
    case JSONValue::Kind::Null:
        break;
    }
    return hash;
}
