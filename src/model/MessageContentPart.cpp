/*
 * Encodes, compares and hashes one message part according to the case its variant holds. Equality
 * and hashing must change together, since equal parts need equal hashes.
 */
#include "model/MessageContentPart.h"

#include "diagnostics/TextError.h"
#include "model/JsonWriter.h"
#include "model/UnicodeText.h"

#include <QHashFunctions>

void MessageContentPart::encode(JsonWriter &writer) const
{
    if (const auto *text = std::get_if<Text>(&value)) {
        writer.beginObject().key(QLatin1StringView("type")).string(u"text");
        writer.key(QLatin1StringView("text")).string(text->text).endObject();
    } else if (const auto *image = std::get_if<Image>(&value)) {
        writer.beginObject().key(QLatin1StringView("type")).string(u"image_url");
        writer.key(QLatin1StringView("image_url")).beginObject();
        // The stored text wins over the URL's own encoding whenever it is present.
        writer.key(QLatin1StringView("url")).string(image->remoteText.value_or(image->remote.toString(QUrl::FullyEncoded)));
        writer.endObject().endObject();
    } else {
        // Nothing of this part has been written yet when this throws.
        throw TextError(QStringLiteral("can't encode local image to JSON; upload first"));
    }
}

bool operator==(const MessageContentPart &a, const MessageContentPart &b)
{
    // With the cases known to match, the std::get calls on b below cannot throw.
    if (a.value.index() != b.value.index())
        return false;
    if (const auto *text = std::get_if<MessageContentPart::Text>(&a.value))
        return textEquals(text->text, std::get<MessageContentPart::Text>(b.value).text);
    if (const auto *image = std::get_if<MessageContentPart::Image>(&a.value)) {
        const auto &other = std::get<MessageContentPart::Image>(b.value);
        return image->remote == other.remote && image->local == other.local;
    }
    return std::get<MessageContentPart::LocalImage>(a.value).url == std::get<MessageContentPart::LocalImage>(b.value).url;
}

size_t qHash(const MessageContentPart &part, size_t seed)
{
    const size_t hash = qHash(part.value.index(), seed);
    // textHash goes with the textEquals used by the comparison; another hash could split texts
    // that it treats as equal.
    if (const auto *text = std::get_if<MessageContentPart::Text>(&part.value))
        return qHashMulti(seed, hash, textHash(text->text));
    // remoteText is left out here as in the comparison. The presence flag separates an absent
    // local address from an empty one.
    if (const auto *image = std::get_if<MessageContentPart::Image>(&part.value))
        return qHashMulti(seed, hash, image->remote, image->local.has_value(), image->local.value_or(QUrl()));
    return qHashMulti(seed, hash, std::get<MessageContentPart::LocalImage>(part.value).url);
}
