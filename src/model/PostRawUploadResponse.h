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
    // The address exactly as the backend wrote it; QUrl normalises its text (the host lower-cased,
    // escapes decoded or upper-cased), and a signed address must go back unchanged.
    QString urlText = {};

    static PostRawUploadResponse fromJson(const QByteArray &json);
    static PostRawUploadResponse decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;
};
