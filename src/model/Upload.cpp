#include "model/Upload.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

Upload Upload::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    Upload upload;
    upload.id = decoder.optional(object, QLatin1StringView("id"), &JsonDecoder::string);
    upload.url = decoder.required(object, QLatin1StringView("url"), &JsonDecoder::url);
    return upload;
}

void Upload::encode(JsonWriter &writer) const
{
    writer.beginObject();
    if (id)
        writer.key(QLatin1StringView("id")).string(*id);
    writer.key(QLatin1StringView("url")).string(url.toString(QUrl::FullyEncoded));
    writer.endObject();
}
