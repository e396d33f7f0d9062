#pragma once

#include <QString>

#include <optional>

class JsonWriter;

// What the user is working on when a thread is sent.
struct PostThreadActivityMetadata
{
    QString title;
    QString bundleIdentifier;
    std::optional<QString> url;
    std::optional<QString> localDateTime;
    std::optional<QString> timezone;

    void encode(JsonWriter &writer) const;
};
