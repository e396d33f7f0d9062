#include "model/IntegrationSpecsResponse.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

IntegrationSpecsResponse IntegrationSpecsResponse::fromJson(const QByteArray &json)
{
    return JsonDecoder::decodeDocument(json, &IntegrationSpecsResponse::decode);
}

IntegrationSpecsResponse IntegrationSpecsResponse::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    return {decoder.required(object, QLatin1StringView("integrationSpecs"), &JsonDecoder::map<&IntegrationSpec::decode>)};
}

void IntegrationSpecsResponse::encode(JsonWriter &writer) const
{
    writer.beginObject().key(QLatin1StringView("integrationSpecs")).beginObject();
    for (const auto &[key, integration] : integrationSpecs) {
        writer.key(QStringView(key));
        integration.encode(writer);
    }
    writer.endObject().endObject();
}
