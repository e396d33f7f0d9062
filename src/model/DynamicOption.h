#pragma once

#include <QString>

class JsonDecoder;
class JsonNode;
class JsonWriter;

// One choice offered for an argument of an action intent.
struct DynamicOption
{
    QString value;
    QString label;

    static DynamicOption decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;

    friend bool operator==(const DynamicOption &a, const DynamicOption &b);
};

size_t qHash(const DynamicOption &option, size_t seed = 0);
