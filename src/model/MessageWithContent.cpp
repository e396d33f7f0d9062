#include "model/MessageWithContent.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

MessageWithContent MessageWithContent::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    return {decoder.optional(object, QLatin1StringView("content"), &JsonDecoder::string)};
}

void MessageWithContent::encode(JsonWriter &writer) const
{
    writer.beginObject();
    if (content)
        writer.key(QLatin1StringView("content")).string(*content);
    writer.endObject();
}
