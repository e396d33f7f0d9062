#pragma once

#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>

// A reply being streamed in, as one row per top-level Markdown block (long blocks as one row per
// slice), so that each gets its own text view: a new character changes only the last view,
// however long the reply is. Updated at most once a frame, the last text always.
class MarkdownBlockList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)

public:
    enum Role { SourceRole = Qt::UserRole + 1, JoinsPreviousRole, JoinsNextRole, IsCodeRole };

    explicit MarkdownBlockList(QObject *parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    // Applies a pending text now.
    void flush();
    QStringList sources() const;
    const QList<MarkdownDocumentBuilder::Piece> &pieces() const { return m_pieces; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void markdownChanged();

private:
    void update();

    QString m_markdown;
    QList<MarkdownDocumentBuilder::Piece> m_pieces;
    // The pieces of m_markdown, kept while rows are still being added for them.
    QString m_splitMarkdown;
    QList<MarkdownDocumentBuilder::Piece> m_split;
    bool m_pending = false;
    QElapsedTimer m_sinceUpdate;
    QTimer m_frameTimer;
};
