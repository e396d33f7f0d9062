#pragma once

#include "model/BaseDataType.h"

#include <QString>

#include <optional>

class JsonDecoder;
class JsonNode;
class JsonWriter;

// One typed input of an action (or one member of its result).
struct InputSpec
{
    QString key;
    BaseDataType displayType = BaseDataType::String;
    QString name;
    std::optional<QString> description;
    std::optional<bool> required;

    static InputSpec decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;
};
