/*
 * Keeps the list view's rows in step with the latest messages by changing as little as possible.
 * An update keeps the leading rows whose ids match in order, removes the rows after them,
 * refreshes kept rows whose message differs, and appends the rest. The raw flags sit in a second
 * list that must change length together with the messages, since data() indexes both by row.
 */
#include "ui/thread/MessageListModel.h"

#include "ui/thread/MessageItem.h"

MessageListModel::MessageListModel(QObject *parent) : QAbstractListModel(parent) {}

void MessageListModel::setMessages(const QList<Message> &messages)
{
    qsizetype common = 0;
    // Finds the length of the shared prefix by id alone, so a message whose content grew still
    // keeps its row. Going from A, B, C to A, D gives 1: rows 1 to 2 are removed, then D is
    // inserted as row 1.
    while (common < m_messages.size() && common < messages.size() && m_messages[common].id == messages[common].id)
        ++common;
    if (m_messages.size() > common) {
        beginRemoveRows({}, int(common), int(m_messages.size() - 1));
        m_messages.resize(common);
        m_renderRawMarkdown.resize(common);
        endRemoveRows();
    }
    for (qsizetype row = 0; row < common; ++row) {
        if (!(m_messages[row] == messages[row])) {
            m_messages[row] = messages[row];
            emit dataChanged(index(int(row)), index(int(row)), {MessageRole});
        }
    }
    if (messages.size() > common) {
        beginInsertRows({}, int(common), int(messages.size() - 1));
        m_messages.append(messages.mid(common));
        // Growing the list leaves the flags of kept rows alone and starts new rows as false.
        m_renderRawMarkdown.resize(m_messages.size(), false);
        endInsertRows();
    }
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Message &message = m_messages[index.row()];
    switch (role) {
    case MessageIdRole:
        return message.id.toString(QUuid::WithoutBraces);
    case MessageRole:
        return MessageItem::fromMessage(message);
    case RenderRawMarkdownRole:
        return m_renderRawMarkdown[index.row()];
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {{MessageIdRole, "messageId"}, {MessageRole, "message"}, {RenderRawMarkdownRole, "renderRawMarkdown"}};
}

void MessageListModel::setRenderRawMarkdown(const QString &messageId, bool raw)
{
    const QUuid id(messageId);
    for (qsizetype row = 0; row < m_messages.size(); ++row) {
        // Notifies only on a real change, and only for the raw role, so the message map need not
        // be read again. An unknown id changes nothing.
        if (m_messages[row].id == id && m_renderRawMarkdown[row] != raw) {
            m_renderRawMarkdown[row] = raw;
            emit dataChanged(index(int(row)), index(int(row)), {RenderRawMarkdownRole});
        }
    }
}
