#include "model/IntegrationSpec.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

IntegrationSpec IntegrationSpec::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    IntegrationSpec spec;
    spec.name = decoder.required(object, QLatin1StringView("name"), &JsonDecoder::string);
    spec.version = decoder.required(object, QLatin1StringView("version"), &JsonDecoder::string);
    spec.platformVersion = decoder.required(object, QLatin1StringView("platformVersion"), &JsonDecoder::string);
    spec.logoUrl = decoder.required(object, QLatin1StringView("logoUrl"), &JsonDecoder::string);
    spec.websiteUrl = decoder.required(object, QLatin1StringView("websiteUrl"), &JsonDecoder::string);
    spec.credentialTypes = decoder.required(object, QLatin1StringView("credentialTypes"), &JsonDecoder::list<&JsonDecoder::string>);
    spec.actions = decoder.required(object, QLatin1StringView("actions"), &JsonDecoder::map<&ActionSpec::decode>);
    return spec;
}

void IntegrationSpec::encode(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("name")).string(name);
    writer.key(QLatin1StringView("version")).string(version);
    writer.key(QLatin1StringView("platformVersion")).string(platformVersion);
    writer.key(QLatin1StringView("logoUrl")).string(logoUrl);
    writer.key(QLatin1StringView("websiteUrl")).string(websiteUrl);
    writer.key(QLatin1StringView("credentialTypes")).stringArray(credentialTypes);
    writer.key(QLatin1StringView("actions")).beginObject();
    for (const auto &[key, action] : actions) {
        writer.key(QStringView(key));
        action.encode(writer);
    }
    writer.endObject();
    writer.endObject();
}
