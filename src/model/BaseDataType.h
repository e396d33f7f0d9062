#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

class JsonDecoder;
class JsonNode;

// How an action input is shown and edited; each case's raw text is its name.
enum class BaseDataType { String, Longtext, Integer, Number, Boolean, Datetime, File, Url, Password, Object, Array, Dynamic };

QString toRaw(BaseDataType type);
// Exactly one of the twelve raw texts: case-sensitive, no trimming.
std::optional<BaseDataType> baseDataTypeFromRaw(QStringView raw);
// A string holding one of the raw texts; anything else is data corrupted.
BaseDataType decodeBaseDataType(JsonDecoder &decoder, const JsonNode &json);

inline size_t qHash(BaseDataType type, size_t seed = 0)
{
    return qHash(toRaw(type), seed);
}
