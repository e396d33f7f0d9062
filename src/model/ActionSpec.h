#pragma once

#include "model/InputSpec.h"

#include <QList>
#include <QStringList>

// One action of an integration, with its typed inputs and the members of its result.
struct ActionSpec
{
    QString name;
    std::optional<QString> description;
    QStringList credentialTypes;
    QList<InputSpec> inputSchemas;
    std::optional<QList<InputSpec>> outputSchemas;

    static ActionSpec decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;
};
