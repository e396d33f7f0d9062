#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class JsonDecoder;
class JsonNode;
class JsonWriter;

// Where the backend stored an uploaded file.
struct PostRawUploadResponse
{
    QUrl url;

    static PostRawUploadResponse fromJson(const QByteArray &json);
    static PostRawUploadResponse decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;
};
