#pragma once

#include "app/CoreMetaTypes.h"
#include "ui/thread/MessageListModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class MessageTextPart;

// What the thread window's views read of the application core and write back into it. The core
// is reached through its properties and invokable functions (CorvaneApp, or a double with the same
// names in tests); every write hands a whole new value to one of its properties.
class ThreadController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *core READ core WRITE setCore NOTIFY coreChanged)
    Q_PROPERTY(MessageListModel *messageModel READ messageModel CONSTANT)
    Q_PROPERTY(bool hasMessages READ hasMessages NOTIFY messagesChanged)
    Q_PROPERTY(QVariant streamingMessage READ streamingMessageItem NOTIFY streamingMessageChanged)
    Q_PROPERTY(QString lastMessageId READ lastMessageId NOTIFY messagesChanged)
    // Grows with every change of the thread, the reply, the results or the integrations: what the
    // action cards' bindings depend on.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // Some action card offers an enabled Run (what Ctrl+Return presses).
    Q_PROPERTY(bool hasRunnableAction READ hasRunnableAction NOTIFY revisionChanged)

public:
    static inline const QString loggerCategory = QStringLiteral("ThreadView");

    explicit ThreadController(QObject *parent = nullptr);

    QObject *core() const { return m_core; }
    void setCore(QObject *core);
    MessageListModel *messageModel() { return &m_messageModel; }
    bool hasMessages() const { return !m_messageModel.messages().isEmpty(); }
    // The streaming reply with its texts as parts that change in place: no binding on the item
    // copies the whole text into the script engine on every piece.
    QVariant streamingMessageItem() const { return m_streamingItem; }
    QString lastMessageId() const;
    int revision() const { return m_revision; }
    bool hasRunnableAction() const;

    QList<Message> messages() const;
    std::optional<Message> streamingMessage() const;
    ActionResultMap actionResults() const;
    IntegrationSpecMap integrationSpecs() const;

    // Cuts the thread after the message and sends it again, asking for tools when it did.
    Q_INVOKABLE void retryMessage(const QString &messageId);
    Q_INVOKABLE void clearThread();
    // The close button: asks the core to hide the panel through the shared chat counter.
    Q_INVOKABLE void requestToggleChat();

    // The texts of the message joined with ", " (the hover Copy), or, for the context menu of an
    // assistant message, with line breaks; empty for other roles.
    Q_INVOKABLE QString copyText(const QString &messageId, bool isStreaming) const;
    Q_INVOKABLE QString contextMenuText(const QString &messageId, bool isStreaming) const;
    // Puts the text on the clipboard and posts "Message content copied to clipboard".
    Q_INVOKABLE void copyToClipboard(const QString &text);

    // The action card of one intent: title, logo, state ("none", "loading", "success", "failure"),
    // failure text, whether Run is disabled, and the rows of its table.
    Q_INVOKABLE QVariantMap actionCard(const QString &messageId, bool isStreaming, const QString &clientId) const;
    Q_INVOKABLE void setArgument(const QString &messageId, bool isStreaming, const QString &clientId, const QString &key,
                                 const QString &text);
    Q_INVOKABLE void setArgumentDate(const QString &messageId, bool isStreaming, const QString &clientId,
                                     const QString &key, const QDateTime &date);
    Q_INVOKABLE void executeAction(const QString &messageId, bool isStreaming, const QString &clientId);
    Q_INVOKABLE void clearResult(const QString &clientId);
    // Ctrl+Return, wherever the focus is in the panel: runs the card holding the focus when it
    // offers an enabled Run, else the newest card that does (the streaming reply's last, then the
    // thread's from the end). False when no card can run.
    Q_INVOKABLE bool runActionFromShortcut(const QString &focusedMessageId, bool focusedIsStreaming,
                                           const QString &focusedClientId);

signals:
    void coreChanged();
    void messagesChanged();
    void streamingMessageChanged();
    void revisionChanged();

private slots:
    void refreshMessages();
    void refreshStreamingMessage();
    void bumpRevision();

private:
    std::optional<Message> findMessage(const QString &messageId, bool isStreaming) const;
    std::optional<ActionIntent> findIntent(const QString &messageId, bool isStreaming, const QString &clientId) const;
    void replaceIntent(const QString &messageId, bool isStreaming, const ActionIntent &intent);
    bool canRun(const QString &messageId, bool isStreaming, const QString &clientId) const;
    struct CardId
    {
        QString messageId;
        bool isStreaming = false;
        QString clientId;
    };
    std::optional<CardId> newestRunnableCard() const;

    QPointer<QObject> m_core;
    MessageListModel m_messageModel;
    QList<MessageTextPart *> m_streamingTextParts;
    QVariant m_streamingItem;
    int m_revision = 0;
};
