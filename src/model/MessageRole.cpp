#include "model/MessageRole.h"

QString toRaw(MessageRole role)
{
    switch (role) {
    case MessageRole::System:
        return QStringLiteral("system");
    case MessageRole::User:
        return QStringLiteral("user");
    case MessageRole::Assistant:
        break;
    }
    return QStringLiteral("assistant");
}

std::optional<MessageRole> messageRoleFromRaw(QStringView raw)
{
    for (const MessageRole role : {MessageRole::System, MessageRole::User, MessageRole::Assistant}) {
        if (raw == toRaw(role))
            return role;
    }
    return std::nullopt;
}
