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
    return {decoder.required(object, QLatin1StringView("url"), &JsonDecoder::url)};
}

void PostRawUploadResponse::encode(JsonWriter &writer) const
{
    writer.beginObject().key(QLatin1StringView("url")).string(url.toString(QUrl::FullyEncoded)).endObject();
}
