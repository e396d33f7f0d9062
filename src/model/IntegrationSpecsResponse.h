#pragma once

#include "model/IntegrationSpec.h"

#include <QByteArray>

// The whole integration catalogue, keyed by integration key.
struct IntegrationSpecsResponse
{
    TextMap<IntegrationSpec> integrationSpecs;

    static IntegrationSpecsResponse fromJson(const QByteArray &json);
    static IntegrationSpecsResponse decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;
};
