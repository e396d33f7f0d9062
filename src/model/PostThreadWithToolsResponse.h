#pragma once

#include "model/ResponseWithToolCalls.h"

#include <QByteArray>

struct PostThreadWithToolsResponse
{
    ResponseWithToolCalls responseWithToolCalls;

    static PostThreadWithToolsResponse fromJson(const QByteArray &json);
    static PostThreadWithToolsResponse decode(JsonDecoder &decoder, const JsonNode &json);
};
