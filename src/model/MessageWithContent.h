#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

class JsonDecoder;
class JsonWriter;

// The assistant's answer text in a tools response.
struct MessageWithContent
{
    std::optional<QString> content;

    static MessageWithContent decode(JsonDecoder &decoder, const QJsonValue &json);
    void encode(JsonWriter &writer) const;
};
