/*
 * Turns a message into the QVariantMap that the views read, and lists its texts. Both walk the
 * content in order, treating absent content as an empty list. The map builder visits each part's
 * variant to make one small map per part, then gathers the intent ids and wraps everything in the
 * outer map. A text part is given either as a string or as a live object supplied by the caller.
 */
#include "ui/thread/MessageItem.h"

#include "ui/thread/MessageTextPart.h"

namespace {

// Joins several lambdas into one callable, from which std::visit picks the overload for the
// alternative held. Without the using line, call operators inherited from different bases would be
// ambiguous. An alternative that no handler accepts fails to compile.
template <typename... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};

} // namespace

QVariantMap MessageItem::fromMessage(const Message &message)
{
    return fromMessage(message, {});
}

QVariantMap MessageItem::fromMessage(const Message &message, const QList<MessageTextPart *> &textParts)
{
    QVariantList parts;
    qsizetype textIndex = 0;
    for (const MessageContentPart &part : message.content.value_or(QList<MessageContentPart>())) {
        parts.append(std::visit(
            Overloaded{
                [&](const MessageContentPart::Text &text) {
                    // Counts text parts only, so images do not shift the pairing. For text, image,
                    // text with one object given, the first text takes textParts[0]; the second
                    // has index 1, which is not below 1, and falls back to its plain string.
                    const qsizetype index = textIndex++;
                    if (index < textParts.size())
                        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("text")},
                                           {QStringLiteral("textPart"), QVariant::fromValue<QObject *>(textParts[index])}};
                    return QVariantMap{{QStringLiteral("kind"), QStringLiteral("text")}, {QStringLiteral("text"), text.text}};
                },
                [](const MessageContentPart::Image &image) {
                    return QVariantMap{{QStringLiteral("kind"), QStringLiteral("image")},
                                       {QStringLiteral("url"), image.local.value_or(image.remote)}};
                },
                [](const MessageContentPart::LocalImage &image) {
                    return QVariantMap{{QStringLiteral("kind"), QStringLiteral("image")}, {QStringLiteral("url"), image.url}};
                },
            },
            part.value));
    }
    QStringList intentIds;
    for (const ActionIntent &intent : message.actionIntents.value_or(QList<ActionIntent>()))
        intentIds.append(intent.clientID.toString(QUuid::WithoutBraces));
    return {
        {QStringLiteral("id"), message.id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("role"), toRaw(message.role)},
        {QStringLiteral("hasContent"), message.content.has_value()},
        {QStringLiteral("parts"), parts},
        {QStringLiteral("intentIds"), intentIds},
    };
}

QStringList MessageItem::texts(const Message &message)
{
    QStringList texts;
    for (const MessageContentPart &part : message.content.value_or(QList<MessageContentPart>())) {
        if (const auto *text = std::get_if<MessageContentPart::Text>(&part.value))
            texts.append(text->text);
    }
    return texts;
}
