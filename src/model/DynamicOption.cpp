#include "model/DynamicOption.h"

#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

#include <QHashFunctions>

DynamicOption DynamicOption::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    DynamicOption option;
    option.value = decoder.required(object, QLatin1StringView("value"), &JsonDecoder::string);
    option.label = decoder.required(object, QLatin1StringView("label"), &JsonDecoder::string);
    return option;
}

void DynamicOption::encode(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("value")).string(value);
    writer.key(QLatin1StringView("label")).string(label);
    writer.endObject();
}

bool operator==(const DynamicOption &a, const DynamicOption &b)
{
    return textEquals(a.value, b.value) && textEquals(a.label, b.label);
}

size_t qHash(const DynamicOption &option, size_t seed)
{
    return qHashMulti(seed, textHash(option.value), textHash(option.label));
}
