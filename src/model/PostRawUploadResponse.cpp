#include "model/PostRawUploadResponse.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

PostRawUploadResponse PostRawUploadResponse::fromJson(const QByteArray &json)
{
    return JsonDecoder::decodeDocument(json, &PostRawUploadResponse::decode);
}

PostRawUploadResponse PostRawUploadResponse::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    QUrl url = decoder.required(object, QLatin1StringView("url"), &JsonDecoder::url);
    return {std::move(url), decoder.required(object, QLatin1StringView("url"), &JsonDecoder::string)};
}

void PostRawUploadResponse::encode(JsonWriter &writer) const
{
    writer.beginObject().key(QLatin1StringView("url")).string(urlText.isEmpty() ? url.toString(QUrl::FullyEncoded) : urlText);
    writer.endObject();
}
