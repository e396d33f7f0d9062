#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

class JsonDecoder;
class JsonWriter;

// Where a new capture's recording is to be uploaded.
struct Upload
{
    std::optional<QString> id;
    QUrl url;

    static Upload decode(JsonDecoder &decoder, const QJsonValue &json);
    void encode(JsonWriter &writer) const;
};
