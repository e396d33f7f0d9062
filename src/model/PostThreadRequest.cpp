#include "model/PostThreadRequest.h"

#include "model/JsonWriter.h"

void PostThreadRequest::encode(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("messages")).beginArray();
    for (const Message &message : messages)
        message.encode(writer);
    writer.endArray();
    if (metadata) {
        writer.key(QLatin1StringView("metadata"));
        metadata->encode(writer);
    }
    writer.endObject();
}

QByteArray PostThreadRequest::toJson() const
{
    JsonWriter writer;
    encode(writer);
    return writer.take();
}
