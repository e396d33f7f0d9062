#pragma once

#include "model/ActionIntent.h"
#include "model/MessageWithContent.h"

#include <QList>

// The tools endpoint's answer: an optional text and the proposed tool calls.
struct ResponseWithToolCalls
{
    std::optional<QList<ActionIntent>> actionIntents;
    MessageWithContent message;

    static ResponseWithToolCalls decode(JsonDecoder &decoder, const JsonNode &json);
};
