#include "model/ActionIntent.h"

#include "model/ActionSpec.h"
#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

#include <QHashFunctions>

#include <cmath>

ActionIntent ActionIntent::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    ActionIntent intent;
    intent.actionKey = decoder.required(object, QLatin1StringView("actionKey"), &JsonDecoder::string);
    intent.integrationKey = decoder.required(object, QLatin1StringView("integrationKey"), &JsonDecoder::string);
    intent.arguments = decoder.required(object, QLatin1StringView("arguments"), &JsonDecoder::map<&JSONValue::decode>);
    intent.dynamicOptions = decoder.required(object, QLatin1StringView("dynamicOptions"),
                                             &JsonDecoder::map<&JsonDecoder::list<&DynamicOption::decode>>);
    return intent;
}

void ActionIntent::encode(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("actionKey")).string(actionKey);
    writer.key(QLatin1StringView("integrationKey")).string(integrationKey);
    writer.key(QLatin1StringView("arguments")).beginObject();
    for (const auto &[key, argument] : arguments) {
        writer.key(QStringView(key));
        argument.encode(writer);
    }
    writer.endObject();
    writer.key(QLatin1StringView("dynamicOptions")).beginObject();
    for (const auto &[key, options] : dynamicOptions) {
        writer.key(QStringView(key)).beginArray();
        for (const DynamicOption &option : options)
            option.encode(writer);
        writer.endArray();
    }
    writer.endObject();
    writer.endObject();
}

bool ActionIntent::hasRequiredArguments(const ActionSpec &spec) const
{
    for (const InputSpec &input : spec.inputSchemas) {
        if (!input.required.value_or(false))
            continue;
        const auto argument = arguments.find(input.key);
        if (argument == arguments.end())
            return false;
        const JSONValue &value = argument->second;
        switch (value.kind()) {
        case JSONValue::Kind::String:
            if (value.string().isEmpty())
                return false;
            break;
        case JSONValue::Kind::Double:
            if (std::isnan(value.doubleValue()))
                return false;
            break;
        case JSONValue::Kind::Null:
            return false;
        default:
            break;
        }
    }
    return true;
}

bool operator==(const ActionIntent &a, const ActionIntent &b)
{
    const auto sameKeys = [](const auto &x, const auto &y) { return textEquals(x.first, y.first) && x.second == y.second; };
    return a.clientID == b.clientID && textEquals(a.actionKey, b.actionKey) && textEquals(a.integrationKey, b.integrationKey)
        && a.arguments.size() == b.arguments.size()
        && std::equal(a.arguments.begin(), a.arguments.end(), b.arguments.begin(), sameKeys)
        && a.dynamicOptions.size() == b.dynamicOptions.size()
        && std::equal(a.dynamicOptions.begin(), a.dynamicOptions.end(), b.dynamicOptions.begin(), sameKeys);
}

size_t qHash(const ActionIntent &intent, size_t seed)
{
    size_t hash = qHashMulti(seed, intent.clientID, textHash(intent.actionKey), textHash(intent.integrationKey));
    hash = qHashMulti(seed, hash, JSONValue::hashMembers(intent.arguments, seed));
    for (const auto &[key, options] : intent.dynamicOptions)
        hash = qHashMulti(seed, hash, textHash(key), qHashRange(options.begin(), options.end(), seed));
    return hash;
}
