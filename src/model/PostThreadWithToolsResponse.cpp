#include "model/PostThreadWithToolsResponse.h"

#include "model/JsonDecoder.h"

PostThreadWithToolsResponse PostThreadWithToolsResponse::fromJson(const QByteArray &json)
{
    return JsonDecoder::decodeDocument(json, &PostThreadWithToolsResponse::decode);
}

PostThreadWithToolsResponse PostThreadWithToolsResponse::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    return {decoder.required(object, QLatin1StringView("responseWithToolCalls"), &ResponseWithToolCalls::decode)};
}
