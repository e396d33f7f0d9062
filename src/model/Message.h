#pragma once

#include "model/ActionIntent.h"
#include "model/MessageContentPart.h"
#include "model/MessageRole.h"

#include <QList>
#include <QUuid>

#include <optional>

// One entry of the chat thread. Written to JSON only; id and isSuggestTools stay on this client.
struct Message
{
    QUuid id;
    MessageRole role = MessageRole::User;
    std::optional<QList<MessageContentPart>> content; // absent and empty write the same
    std::optional<QList<ActionIntent>> actionIntents;
    std::optional<bool> isSuggestTools;

    // Throws TextError when a content part is a local image that has not been uploaded.
    void encode(JsonWriter &writer) const;

    friend bool operator==(const Message &a, const Message &b) = default;
};

size_t qHash(const Message &message, size_t seed = 0);
