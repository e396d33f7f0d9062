#pragma once

#include "model/Message.h"

#include <QVariantMap>

// A message as the views read it: id, role, whether it has content, its parts as
// {kind: "text", text} or {kind: "image", url} (the local copy before the remote one), and the
// clientIDs of its action intents.
class MessageItem
{
public:
    static QVariantMap fromMessage(const Message &message);
    // The text parts in order, image parts skipped.
    static QStringList texts(const Message &message);
};
