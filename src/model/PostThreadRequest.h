#pragma once

#include "model/Message.h"
#include "model/PostThreadActivityMetadata.h"

#include <QByteArray>

// The body of both thread endpoints: the whole thread and, when known, the user's activity.
struct PostThreadRequest
{
    QList<Message> messages;
    std::optional<PostThreadActivityMetadata> metadata;

    void encode(JsonWriter &writer) const;
    // Throws when a message cannot be written, e.g. one that still holds a local image.
    QByteArray toJson() const;
};
