#include "model/CaptureResponse.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

CaptureResponse CaptureResponse::fromJson(const QByteArray &json)
{
    return JsonDecoder::decodeDocument(json, &CaptureResponse::decode);
}

CaptureResponse CaptureResponse::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    CaptureResponse response;
    response.upload = decoder.required(object, QLatin1StringView("upload"), &Upload::decode);
    response.id = decoder.required(object, QLatin1StringView("id"), &JsonDecoder::string);
    response.url = decoder.required(object, QLatin1StringView("url"), &JsonDecoder::url);
    return response;
}

void CaptureResponse::encode(JsonWriter &writer) const
{
    writer.beginObject().key(QLatin1StringView("upload"));
    upload.encode(writer);
    writer.key(QLatin1StringView("id")).string(id);
    writer.key(QLatin1StringView("url")).string(url.toString(QUrl::FullyEncoded));
    writer.endObject();
}
