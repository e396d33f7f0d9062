#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class JsonDecoder;
class JsonNode;
class JsonWriter;

// Where a new capture's recording is to be uploaded.
struct Upload
{
    std::optional<QString> id;
    QUrl url;

    static Upload decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;
};
