#pragma once

#include "model/DynamicOption.h"
#include "model/JSONValue.h"

#include <QList>
#include <QUuid>

struct ActionSpec;

// A tool call proposed by the assistant. clientID identifies it on this client only: it is made
// fresh whenever an intent is made, decoding included, and never written.
struct ActionIntent
{
    QUuid clientID = QUuid::createUuid();
    QString actionKey;
    QString integrationKey;
    JSONValue::Object arguments;
    TextMap<QList<DynamicOption>> dynamicOptions;

    static ActionIntent decode(JsonDecoder &decoder, const JsonNode &json);
    void encode(JsonWriter &writer) const;

    // Whether every required input of the action has a value: an empty text, a NaN or null count as none.
    bool hasRequiredArguments(const ActionSpec &spec) const;

    friend bool operator==(const ActionIntent &a, const ActionIntent &b);
};

size_t qHash(const ActionIntent &intent, size_t seed = 0);
