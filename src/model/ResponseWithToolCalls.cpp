#include "model/ResponseWithToolCalls.h"

#include "model/JsonDecoder.h"

ResponseWithToolCalls ResponseWithToolCalls::decode(JsonDecoder &decoder, const JsonNode &json)
{
    const JsonNode &object = decoder.object(json);
    ResponseWithToolCalls response;
    response.actionIntents = decoder.optional(object, QLatin1StringView("actionIntents"), &JsonDecoder::list<&ActionIntent::decode>);
    response.message = decoder.required(object, QLatin1StringView("message"), &MessageWithContent::decode);
    return response;
}
