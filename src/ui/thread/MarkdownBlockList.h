#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>

// A reply being streamed in, as one row per top-level Markdown block, so that each block gets its
// own text view: a new character changes only the last block's view, however long the reply is.
// Updated at most once a frame, the last text always.
class MarkdownBlockList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)

public:
    enum Role { SourceRole = Qt::UserRole + 1 };

    explicit MarkdownBlockList(QObject *parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    // Applies a pending text now.
    void flush();
    const QStringList &sources() const { return m_sources; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void markdownChanged();

private:
    void update();

    QString m_markdown;
    QStringList m_sources;
    bool m_pending = false;
    QElapsedTimer m_sinceUpdate;
    QTimer m_frameTimer;
};
