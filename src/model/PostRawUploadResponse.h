#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QUrl>

class JsonDecoder;
class JsonWriter;

// Where the backend stored an uploaded file.
struct PostRawUploadResponse
{
    QUrl url;

    static PostRawUploadResponse fromJson(const QByteArray &json);
    static PostRawUploadResponse decode(JsonDecoder &decoder, const QJsonValue &json);
    void encode(JsonWriter &writer) const;
};
