#include "model/InputSpec.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

InputSpec InputSpec::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    InputSpec spec;
    spec.key = decoder.required(object, QLatin1StringView("key"), &JsonDecoder::string);
    spec.displayType = decoder.required(object, QLatin1StringView("displayType"), &decodeBaseDataType);
    spec.name = decoder.required(object, QLatin1StringView("name"), &JsonDecoder::string);
    spec.description = decoder.optional(object, QLatin1StringView("description"), &JsonDecoder::string);
    spec.required = decoder.optional(object, QLatin1StringView("required"), &JsonDecoder::boolean);
    return spec;
}

void InputSpec::encode(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("key")).string(key);
    writer.key(QLatin1StringView("displayType")).string(toRaw(displayType));
    writer.key(QLatin1StringView("name")).string(name);
    if (description)
        writer.key(QLatin1StringView("description")).string(*description);
    if (required)
        writer.key(QLatin1StringView("required")).boolean(*required);
    writer.endObject();
}
