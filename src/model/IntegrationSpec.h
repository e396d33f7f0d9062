#pragma once

#include "model/ActionSpec.h"
#include "model/UnicodeText.h"

// One configured integration and its actions, keyed by action key.
struct IntegrationSpec
{
    QString name;
    QString version;
    QString platformVersion;
    QString logoUrl; // a text, not a parsed address
    QString websiteUrl;
    QStringList credentialTypes;
    TextMap<ActionSpec> actions;

    static IntegrationSpec decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;
};
