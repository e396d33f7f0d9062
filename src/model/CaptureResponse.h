#pragma once

#include "model/Upload.h"

#include <QByteArray>

// A capture created on the server: its page and where its recording goes.
struct CaptureResponse
{
    Upload upload;
    QString id;
    QUrl url;

    static CaptureResponse fromJson(const QByteArray &json);
    static CaptureResponse decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;
};
