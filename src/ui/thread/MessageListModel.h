#pragma once

#include "model/Message.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The thread's messages for the list view, one row per message identified by its id. An update
// keeps the rows of messages that stay, and with them each message's choice of raw text over
// Markdown, which outlives the card that scrolling out of view destroys.
class MessageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ThreadController")

public:
    enum Role { MessageIdRole = Qt::UserRole + 1, MessageRole, RenderRawMarkdownRole };

    explicit MessageListModel(QObject *parent = nullptr);

    void setMessages(const QList<Message> &messages);
    const QList<Message> &messages() const { return m_messages; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The message's texts shown raw (true) or as Markdown; forgotten once it leaves the list.
    Q_INVOKABLE void setRenderRawMarkdown(const QString &messageId, bool raw);

private:
    QList<Message> m_messages;
    QList<bool> m_renderRawMarkdown; // one per row

};
