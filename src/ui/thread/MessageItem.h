#pragma once

#include "model/Message.h"

#include <QVariantMap>

class MessageTextPart;

// A message as the views read it: id, role, whether it has content, its parts as
// {kind: "text", text} or {kind: "image", url} (the local copy before the remote one), and the
// clientIDs of its action intents.
class MessageItem
{
public:
    static QVariantMap fromMessage(const Message &message);
    // With the text parts as {kind: "text", textPart}, the objects given in order of the texts.
    static QVariantMap fromMessage(const Message &message, const QList<MessageTextPart *> &textParts);
    // The text parts in order, image parts skipped.
    static QStringList texts(const Message &message);
};
