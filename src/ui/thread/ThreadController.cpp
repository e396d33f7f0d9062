#include "ui/thread/ThreadController.h"

#include "app/AppState.h"
#include "base/PlatformService.h"
#include "diagnostics/Log.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/Notifications.h"
#include "ui/thread/ArgumentDate.h"
#include "ui/thread/CoreBinding.h"
#include "ui/thread/DropdownLabel.h"
#include "ui/thread/JsonTableLayout.h"
#include "ui/thread/MessageItem.h"
#include "ui/thread/MessageTextPart.h"

#include <QJSEngine>
#include <QLocale>

namespace {

QString editorName(JsonTableRow::Editor editor)
{
    switch (editor) {
    case JsonTableRow::Editor::None:
        return QStringLiteral("none");
    case JsonTableRow::Editor::Link:
        return QStringLiteral("link");
    case JsonTableRow::Editor::DateEditor:
        return QStringLiteral("dateEditor");
    case JsonTableRow::Editor::DateText:
        return QStringLiteral("dateText");
    case JsonTableRow::Editor::Dropdown:
        return QStringLiteral("dropdown");
    case JsonTableRow::Editor::TextField:
        return QStringLiteral("textField");
    case JsonTableRow::Editor::SecureField:
        return QStringLiteral("secureField");
    case JsonTableRow::Editor::Text:
        return QStringLiteral("text");
    case JsonTableRow::Editor::MaskedText:
        return QStringLiteral("maskedText");
    }
    return QStringLiteral("none");
}

QVariantMap rowItem(const JsonTableRow &row)
{
    QVariantList options;
    for (const DynamicOption &option : row.dynamicOptions)
        options.append(QVariantMap{{QStringLiteral("value"), option.value}, {QStringLiteral("label"), option.label}});
    const JsonTableRow::Editor editor = row.editor();
    QVariantMap item{
        {QStringLiteral("key"), row.key},
        {QStringLiteral("name"), row.name},
        {QStringLiteral("editor"), editorName(editor)},
        {QStringLiteral("text"), editor == JsonTableRow::Editor::MaskedText ? JsonTableRow::mask() : row.text()},
        {QStringLiteral("url"), row.url()},
        {QStringLiteral("options"), options},
        {QStringLiteral("selectedLabel"), DropdownLabel::selectedOptionLabel(row.dynamicOptions, row.value)},
        {QStringLiteral("labelIsGray"), DropdownLabel::isGray(row.value)},
    };
    if (const std::optional<QDateTime> date = row.date()) {
        const QDateTime local = date->toLocalTime();
        item.insert(QStringLiteral("date"), *date);
        item.insert(QStringLiteral("dateText"), QLocale().toString(local.date(), QLocale::ShortFormat));
        item.insert(QStringLiteral("timeText"), QLocale().toString(local.time(), QLocale::ShortFormat));
    }
    return item;
}

QVariantList rowItems(const QList<JsonTableRow> &rows)
{
    QVariantList items;
    for (const JsonTableRow &row : rows)
        items.append(rowItem(row));
    return items;
}

} // namespace

ThreadController::ThreadController(QObject *parent) : QObject(parent) {}

void ThreadController::setCore(QObject *core)
{
    if (core == m_core)
        return;
    if (m_core)
        disconnect(m_core, nullptr, this, nullptr);
    m_core = core;
    if (m_core) {
        CoreBinding::connectNotify(m_core, "messages", this, SLOT(refreshMessages()));
        CoreBinding::connectNotify(m_core, "streamingMessage", this, SLOT(refreshStreamingMessage()));
        CoreBinding::connectNotify(m_core, "actionResults", this, SLOT(bumpRevision()));
        CoreBinding::connectNotify(m_core, "integrationSpecs", this, SLOT(bumpRevision()));
    }
    emit coreChanged();
    refreshMessages();
    refreshStreamingMessage();
}

QList<Message> ThreadController::messages() const
{
    return m_core ? m_core->property("messages").value<QList<Message>>() : QList<Message>();
}

std::optional<Message> ThreadController::streamingMessage() const
{
    const QVariant value = m_core ? m_core->property("streamingMessage") : QVariant();
    if (!value.isValid() || value.isNull() || !value.canConvert<Message>())
        return std::nullopt;
    return value.value<Message>();
}

ActionResultMap ThreadController::actionResults() const
{
    return m_core ? m_core->property("actionResults").value<ActionResultMap>() : ActionResultMap();
}

IntegrationSpecMap ThreadController::integrationSpecs() const
{
    return m_core ? m_core->property("integrationSpecs").value<IntegrationSpecMap>() : IntegrationSpecMap();
}

void ThreadController::refreshMessages()
{
    m_messageModel.setMessages(messages());
    emit messagesChanged();
    bumpRevision();
}

void ThreadController::refreshStreamingMessage()
{
    const std::optional<Message> message = streamingMessage();
    // The core makes a new message (with a new id) for every piece of the reply: its texts go
    // into the same parts until it ends. Parts let go of are deleted once the views have been told.
    QList<MessageTextPart *> released;
    if (!message)
        released.swap(m_streamingTextParts);
    QVariant item;
    if (message) {
        const QStringList texts = MessageItem::texts(*message);
        while (m_streamingTextParts.size() > texts.size())
            released.append(m_streamingTextParts.takeLast());
        while (m_streamingTextParts.size() < texts.size()) {
            auto *part = new MessageTextPart(this);
            QJSEngine::setObjectOwnership(part, QJSEngine::CppOwnership);
            m_streamingTextParts.append(part);
        }
        for (qsizetype index = 0; index < texts.size(); ++index)
            m_streamingTextParts[index]->setText(texts[index]);
        item = MessageItem::fromMessage(*message, m_streamingTextParts);
    }
    if (item != m_streamingItem) {
        m_streamingItem = item;
        emit streamingMessageChanged();
    }
    for (MessageTextPart *part : std::as_const(released))
        part->deleteLater();
    bumpRevision();
}

void ThreadController::bumpRevision()
{
    ++m_revision;
    emit revisionChanged();
}

QString ThreadController::lastMessageId() const
{
    const QList<Message> &messages = m_messageModel.messages();
    return messages.isEmpty() ? QString() : messages.last().id.toString(QUuid::WithoutBraces);
}

std::optional<Message> ThreadController::findMessage(const QString &messageId, bool isStreaming) const
{
    const QUuid id(messageId);
    if (isStreaming) {
        std::optional<Message> message = streamingMessage();
        return message && message->id == id ? message : std::nullopt;
    }
    for (const Message &message : m_messageModel.messages()) {
        if (message.id == id)
            return message;
    }
    return std::nullopt;
}

void ThreadController::retryMessage(const QString &messageId)
{
    const QUuid id(messageId);
    QList<Message> thread = messages();
    for (qsizetype index = 0; index < thread.size(); ++index) {
        if (thread[index].id != id)
            continue;
        const bool isSuggestTools = thread[index].isSuggestTools.value_or(false);
        thread.resize(index + 1);
        m_core->setProperty("messages", QVariant::fromValue(thread));
        QMetaObject::invokeMethod(m_core, "requestSubmit", Q_ARG(bool, isSuggestTools));
        return;
    }
    Log::report(QStringLiteral("Message to retry not found"), loggerCategory, true);
}

void ThreadController::clearThread()
{
    if (m_core)
        m_core->setProperty("messages", QVariant::fromValue(QList<Message>()));
}

void ThreadController::requestToggleChat()
{
    AppState &state = AppState::shared();
    state.setToggleChatCount(state.toggleChatCount() + 1);
}

QString ThreadController::copyText(const QString &messageId, bool isStreaming) const
{
    const std::optional<Message> message = findMessage(messageId, isStreaming);
    return message ? MessageItem::texts(*message).join(QStringLiteral(", ")) : QString();
}

QString ThreadController::contextMenuText(const QString &messageId, bool isStreaming) const
{
    const std::optional<Message> message = findMessage(messageId, isStreaming);
    if (!message || message->role != MessageRole::Assistant)
        return {};
    return MessageItem::texts(*message).join(u'\n');
}

void ThreadController::copyToClipboard(const QString &text)
{
    if (Clipboard *clipboard = PlatformService<Clipboard>::get())
        clipboard->setString(text);
    if (Notifications *notifications = PlatformService<Notifications>::get())
        notifications->postLocalNotification(tr("Message content copied to clipboard"), QString());
}

std::optional<ActionIntent> ThreadController::findIntent(const QString &messageId, bool isStreaming,
                                                         const QString &clientId) const
{
    const std::optional<Message> message = findMessage(messageId, isStreaming);
    if (!message || !message->actionIntents)
        return std::nullopt;
    for (const ActionIntent &intent : *message->actionIntents) {
        if (intent.clientID == QUuid(clientId))
            return intent;
    }
    return std::nullopt;
}

QVariantMap ThreadController::actionCard(const QString &messageId, bool isStreaming, const QString &clientId) const
{
    const std::optional<ActionIntent> intent = findIntent(messageId, isStreaming, clientId);
    if (!intent)
        return {};
    const IntegrationSpecMap specs = integrationSpecs();
    const auto integration = specs.find(intent->integrationKey);
    const ActionSpec *actionSpec = nullptr;
    if (integration != specs.end()) {
        if (const auto action = integration->second.actions.find(intent->actionKey); action != integration->second.actions.end())
            actionSpec = &action->second;
    }
    const ActionResultMap results = actionResults();
    const auto result = results.constFind(intent->clientID);

    QVariantMap card{
        {QStringLiteral("title"), actionSpec ? actionSpec->name : intent->actionKey},
        {QStringLiteral("hasLogo"), integration != specs.end()},
        {QStringLiteral("logoUrl"), integration != specs.end() ? QUrl(integration->second.logoUrl) : QUrl()},
        {QStringLiteral("runDisabled"), actionSpec && !intent->hasRequiredArguments(*actionSpec)},
        {QStringLiteral("state"), QStringLiteral("none")},
    };
    const bool hasResult = result != results.constEnd();
    if (hasResult) {
        if (const auto *success = std::get_if<ActionResult::Success>(&result->value)) {
            card[QStringLiteral("state")] = QStringLiteral("success");
            card[QStringLiteral("rows")] = rowItems(JsonTableLayout::rows(
                success->result, {}, actionSpec ? actionSpec->outputSchemas : std::nullopt, false));
            return card;
        }
        if (const auto *failure = std::get_if<ActionResult::Failure>(&result->value)) {
            card[QStringLiteral("state")] = QStringLiteral("failure");
            card[QStringLiteral("failureText")] = failure->message;
            return card;
        }
        card[QStringLiteral("state")] = QStringLiteral("loading");
    }
    card[QStringLiteral("rows")] = rowItems(JsonTableLayout::rows(
        intent->arguments, intent->dynamicOptions,
        actionSpec ? std::optional(actionSpec->inputSchemas) : std::nullopt, true));
    return card;
}

void ThreadController::replaceIntent(const QString &messageId, bool isStreaming, const ActionIntent &intent)
{
    std::optional<Message> message = findMessage(messageId, isStreaming);
    if (!message || !message->actionIntents)
        return;
    for (ActionIntent &element : *message->actionIntents) {
        if (element.clientID == intent.clientID)
            element = intent;
    }
    if (isStreaming) {
        m_core->setProperty("streamingMessage", QVariant::fromValue(*message));
        return;
    }
    QList<Message> thread = messages();
    for (Message &element : thread) {
        if (element.id == message->id)
            element = *message;
    }
    m_core->setProperty("messages", QVariant::fromValue(thread));
}

void ThreadController::setArgument(const QString &messageId, bool isStreaming, const QString &clientId,
                                   const QString &key, const QString &text)
{
    std::optional<ActionIntent> intent = findIntent(messageId, isStreaming, clientId);
    if (!intent)
        return;
    intent->arguments[key] = JSONValue::fromString(text);
    replaceIntent(messageId, isStreaming, *intent);
}

void ThreadController::setArgumentDate(const QString &messageId, bool isStreaming, const QString &clientId,
                                       const QString &key, const QDateTime &date)
{
    setArgument(messageId, isStreaming, clientId, key, ArgumentDate::format(date));
}

void ThreadController::executeAction(const QString &messageId, bool isStreaming, const QString &clientId)
{
    if (const std::optional<ActionIntent> intent = findIntent(messageId, isStreaming, clientId))
        QMetaObject::invokeMethod(m_core, "requestExecuteActionIntent", Q_ARG(ActionIntent, *intent));
}

bool ThreadController::canRun(const QString &messageId, bool isStreaming, const QString &clientId) const
{
    const QVariantMap card = actionCard(messageId, isStreaming, clientId);
    return card.value(QStringLiteral("state")).toString() == u"none" && !card.value(QStringLiteral("runDisabled")).toBool();
}

std::optional<ThreadController::CardId> ThreadController::newestRunnableCard() const
{
    const auto newestIn = [this](const Message &message, bool isStreaming) -> std::optional<CardId> {
        if (!message.actionIntents)
            return std::nullopt;
        const QString messageId = message.id.toString(QUuid::WithoutBraces);
        for (auto intent = message.actionIntents->crbegin(); intent != message.actionIntents->crend(); ++intent) {
            const QString clientId = intent->clientID.toString(QUuid::WithoutBraces);
            if (canRun(messageId, isStreaming, clientId))
                return CardId{messageId, isStreaming, clientId};
        }
        return std::nullopt;
    };
    if (const std::optional<Message> streaming = streamingMessage()) {
        if (std::optional<CardId> card = newestIn(*streaming, true))
            return card;
    }
    const QList<Message> thread = messages();
    for (auto message = thread.crbegin(); message != thread.crend(); ++message) {
        if (std::optional<CardId> card = newestIn(*message, false))
            return card;
    }
    return std::nullopt;
}

bool ThreadController::hasRunnableAction() const
{
    return newestRunnableCard().has_value();
}

bool ThreadController::runActionFromShortcut(const QString &focusedMessageId, bool focusedIsStreaming,
                                             const QString &focusedClientId)
{
    if (!focusedClientId.isEmpty() && canRun(focusedMessageId, focusedIsStreaming, focusedClientId)) {
        executeAction(focusedMessageId, focusedIsStreaming, focusedClientId);
        return true;
    }
    const std::optional<CardId> card = newestRunnableCard();
    if (!card)
        return false;
    executeAction(card->messageId, card->isStreaming, card->clientId);
    return true;
}

void ThreadController::clearResult(const QString &clientId)
{
    ActionResultMap results = actionResults();
    if (results.remove(QUuid(clientId)) == 0)
        return;
    m_core->setProperty("actionResults", QVariant::fromValue(results));
}
