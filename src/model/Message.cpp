/*
 * Writes a message as a JSON object and hashes it for use as a key. Encoding always writes the
 * content array, even when empty, but leaves out action intents when there are none.
 */
#include "model/Message.h"

#include "model/JsonWriter.h"

#include <QHashFunctions>

void Message::encode(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("role")).string(toRaw(role));
    writer.key(QLatin1StringView("content")).beginArray();
    for (const MessageContentPart &part : content.value_or(QList<MessageContentPart>()))
        part.encode(writer);
    writer.endArray();
    if (actionIntents && !actionIntents->isEmpty()) {
        writer.key(QLatin1StringView("actionIntents")).beginArray();
        for (const ActionIntent &intent : *actionIntents)
            intent.encode(writer);
        writer.endArray();
    }
    writer.endObject();
}

size_t qHash(const Message &message, size_t seed)
{
    size_t hash = qHashMulti(seed, message.id, toRaw(message.role));
    const auto feedList = [&](const auto &list) {
        // Presence is hashed apart from the elements because equality tells an absent list from an
        // empty one. The running hash is fed back in, so every field counts.
        hash = qHashMulti(seed, hash, list.has_value());
        if (list)
            hash = qHashMulti(seed, hash, list->size(), qHashRange(list->begin(), list->end(), seed));
    };
    feedList(message.content);
    feedList(message.actionIntents);
    hash = qHashMulti(seed, hash, message.isSuggestTools.has_value(), message.isSuggestTools.value_or(false));
    return hash;
}
