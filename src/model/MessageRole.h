#pragma once

#include <QString>

#include <optional>

enum class MessageRole { System, User, Assistant };

QString toRaw(MessageRole role);
std::optional<MessageRole> messageRoleFromRaw(QStringView raw);
