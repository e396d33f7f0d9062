#pragma once

#include <QString>

#include <optional>

class JsonDecoder;
class JsonNode;
class JsonWriter;

// The assistant's answer text in a tools response.
struct MessageWithContent
{
    std::optional<QString> content;

    static MessageWithContent decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;
};
