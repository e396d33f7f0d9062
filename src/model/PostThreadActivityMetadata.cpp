#include "model/PostThreadActivityMetadata.h"

#include "model/JsonWriter.h"

void PostThreadActivityMetadata::encode(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("title")).string(title);
    writer.key(QLatin1StringView("bundleIdentifier")).string(bundleIdentifier);
    if (url)
        writer.key(QLatin1StringView("url")).string(*url);
    if (localDateTime)
        writer.key(QLatin1StringView("localDateTime")).string(*localDateTime);
    if (timezone)
        writer.key(QLatin1StringView("timezone")).string(*timezone);
    writer.endObject();
}
