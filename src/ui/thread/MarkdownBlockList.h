#pragma once

#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTimer>

// A reply being streamed in, as one row per top-level Markdown block (long blocks as one row per
// slice), so that each gets its own text view: a new character changes only the last view,
// however long the reply is. Updated at most once a frame, the last text always. A long text is
// split into its pieces on a worker thread, the latest text first, so that the GUI thread only
// touches the rows that changed.
class MarkdownBlockList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)

public:
    enum Role { SourceRole = Qt::UserRole + 1, JoinsPreviousRole, JoinsNextRole, IsCodeRole, ListContextRole };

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
    using Pieces = QList<MarkdownDocumentBuilder::Piece>;

    void update();
    void startSplit();
    void splitFinished();
    void updateRows();

    QString m_markdown;
    Pieces m_pieces;
    // The newest pieces split, of m_splitMarkdown, kept while rows are still being added for them.
    QString m_splitMarkdown;
    Pieces m_split;
    // Each split, here or on the worker, is numbered: a worker's result older than the pieces
    // at hand is dropped.
    quint64 m_splitNumber = 0;
    quint64 m_lastSplitNumber = 0;
    QString m_splittingMarkdown;
    quint64 m_splittingNumber = 0;
    QFutureWatcher<Pieces> m_splitter;
    // From the start of a worker's split until its result is handled.
    bool m_awaitingSplit = false;
    bool m_pending = false;
    QElapsedTimer m_sinceUpdate;
    QTimer m_frameTimer;
};
