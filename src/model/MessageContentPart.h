#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

class JsonWriter;

// One piece of a chat message: text, an uploaded image, or a local image not uploaded yet.
struct MessageContentPart
{
    struct Image
    {
        QUrl remote;
        std::optional<QUrl> local;
        // The remote address as the upload returned it, which is what the JSON carries: QUrl's
        // text is normalised, and a signed or case-sensitive address must reach the server
        // unchanged. Absent: the address is written as QUrl's text. Not part of equality.
        std::optional<QString> remoteText = std::nullopt;
    };
    struct LocalImage
    {
        QUrl url;
    };
    struct Text
    {
        QString text;
    };

    // The case order is the case index that hashing feeds.
    std::variant<Image, LocalImage, Text> value;

    // Throws TextError for a local image: it has to be uploaded first.
    void encode(JsonWriter &writer) const;

    friend bool operator==(const MessageContentPart &a, const MessageContentPart &b);
};

size_t qHash(const MessageContentPart &part, size_t seed = 0);
