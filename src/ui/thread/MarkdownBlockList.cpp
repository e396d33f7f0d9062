#include "ui/thread/MarkdownBlockList.h"

#include "ui/thread/MarkdownDocument.h"
#include "ui/thread/MarkdownDocumentBuilder.h"

MarkdownBlockList::MarkdownBlockList(QObject *parent) : QAbstractListModel(parent)
{
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &MarkdownBlockList::update);
}

void MarkdownBlockList::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    emit markdownChanged();
    m_pending = true;
    if (m_frameTimer.isActive())
        return;
    const qint64 elapsed = m_sinceUpdate.isValid() ? m_sinceUpdate.elapsed() : MarkdownDocument::frameInterval;
    if (elapsed >= MarkdownDocument::frameInterval)
        update();
    else
        m_frameTimer.start(int(MarkdownDocument::frameInterval - elapsed));
}

void MarkdownBlockList::flush()
{
    if (m_pending)
        update();
}

void MarkdownBlockList::update()
{
    m_frameTimer.stop();
    m_pending = false;
    m_sinceUpdate.start();
    const QStringList sources = MarkdownDocumentBuilder::topLevelSources(m_markdown);
    const int common = int(std::min(sources.size(), m_sources.size()));
    for (int row = 0; row < common; ++row) {
        if (sources[row] != m_sources[row]) {
            m_sources[row] = sources[row];
            emit dataChanged(index(row), index(row));
        }
    }
    if (m_sources.size() > sources.size()) {
        beginRemoveRows({}, int(sources.size()), int(m_sources.size() - 1));
        m_sources.resize(sources.size());
        endRemoveRows();
    } else if (sources.size() > m_sources.size()) {
        beginInsertRows({}, int(m_sources.size()), int(sources.size() - 1));
        m_sources.append(sources.mid(m_sources.size()));
        endInsertRows();
    }
}

int MarkdownBlockList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sources.size());
}

QVariant MarkdownBlockList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != SourceRole)
        return {};
    return m_sources[index.row()];
}

QHash<int, QByteArray> MarkdownBlockList::roleNames() const
{
    return {{SourceRole, "source"}};
}
