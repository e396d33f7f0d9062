#include "model/ActionSpec.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

namespace {

void encodeInputs(JsonWriter &writer, const QList<InputSpec> &inputs)
{
    writer.beginArray();
    for (const InputSpec &input : inputs)
        input.encode(writer);
    writer.endArray();
}

} // namespace

ActionSpec ActionSpec::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    ActionSpec spec;
    spec.name = decoder.required(object, QLatin1StringView("name"), &JsonDecoder::string);
    spec.description = decoder.optional(object, QLatin1StringView("description"), &JsonDecoder::string);
    spec.credentialTypes = decoder.required(object, QLatin1StringView("credentialTypes"), &JsonDecoder::list<&JsonDecoder::string>);
    spec.inputSchemas = decoder.required(object, QLatin1StringView("inputSchemas"), &JsonDecoder::list<&InputSpec::decode>);
    spec.outputSchemas = decoder.optional(object, QLatin1StringView("outputSchemas"), &JsonDecoder::list<&InputSpec::decode>);
    return spec;
}

void ActionSpec::encode(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("name")).string(name);
    if (description)
        writer.key(QLatin1StringView("description")).string(*description);
    writer.key(QLatin1StringView("credentialTypes")).stringArray(credentialTypes);
    writer.key(QLatin1StringView("inputSchemas"));
    encodeInputs(writer, inputSchemas);
    if (outputSchemas) {
        writer.key(QLatin1StringView("outputSchemas"));
        encodeInputs(writer, *outputSchemas);
    }
    writer.endObject();
}
