#include "ui/thread/MarkdownBlockList.h"

#include "ui/thread/MarkdownDocument.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {

// Texts up to this long are split at once: parsing them takes a fraction of a frame.
constexpr qsizetype maxSplitHereCharacters = 8000;

} // namespace

MarkdownBlockList::MarkdownBlockList(QObject *parent) : QAbstractListModel(parent)
{
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &MarkdownBlockList::update);
    connect(&m_splitter, &QFutureWatcher<Pieces>::finished, this, &MarkdownBlockList::splitFinished);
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
    if (m_splitMarkdown != m_markdown || m_lastSplitNumber == 0) {
        m_split = MarkdownDocumentBuilder::streamingPieces(m_markdown);
        m_splitMarkdown = m_markdown;
        m_lastSplitNumber = ++m_splitNumber; // a split still running on the worker is older
        m_pending = true;
    }
    while (m_pending)
        update();
}

void MarkdownBlockList::update()
{
    m_frameTimer.stop();
    m_pending = false;
    m_sinceUpdate.start();
    if (m_splitMarkdown != m_markdown || m_lastSplitNumber == 0) {
        if (m_markdown.size() > maxSplitHereCharacters) {
            // The rows follow when the worker is done; meanwhile they show the last split. A split
            // done but not yet handled is shown first.
            if (!m_awaitingSplit)
                startSplit();
            return;
        }
        m_split = MarkdownDocumentBuilder::streamingPieces(m_markdown);
        m_splitMarkdown = m_markdown;
        m_lastSplitNumber = ++m_splitNumber;
    }
    updateRows();
}

void MarkdownBlockList::startSplit()
{
    m_splittingMarkdown = m_markdown;
    m_splittingNumber = ++m_splitNumber;
    m_awaitingSplit = true;
    m_splitter.setFuture(QtConcurrent::run([markdown = m_markdown] { return MarkdownDocumentBuilder::streamingPieces(markdown); }));
}

void MarkdownBlockList::splitFinished()
{
    m_awaitingSplit = false;
    if (m_splittingNumber > m_lastSplitNumber) {
        m_split = m_splitter.result();
        m_splitMarkdown = m_splittingMarkdown;
        m_lastSplitNumber = m_splittingNumber;
        updateRows();
    }
    // The text went on growing meanwhile: split its latest state.
    if (m_splitMarkdown != m_markdown && m_markdown.size() > maxSplitHereCharacters)
        startSplit();
    else if (m_splitMarkdown != m_markdown)
        update();
}

void MarkdownBlockList::updateRows()
{
    const Pieces &pieces = m_split;
    const int common = int(std::min(pieces.size(), m_pieces.size()));
    bool changed = false;
    for (int row = 0; row < common; ++row) {
        if (pieces[row] != m_pieces[row]) {
            m_pieces[row] = pieces[row];
            changed = true;
            emit dataChanged(index(row), index(row));
        }
    }
    if (m_pieces.size() > pieces.size()) {
        beginRemoveRows({}, int(pieces.size()), int(m_pieces.size() - 1));
        m_pieces.resize(pieces.size());
        endRemoveRows();
    } else if (pieces.size() > m_pieces.size()) {
        // A new view costs a few ms to create and lay out: one a frame, and none in a frame that
        // renders a changed view again (a block that ends and the one after it), so that the
        // costs fall into different frames. A reply shown at once gets a view a frame.
        if (!changed) {
            beginInsertRows({}, int(m_pieces.size()), int(m_pieces.size()));
            m_pieces.append(pieces[m_pieces.size()]);
            endInsertRows();
        }
        if (m_pieces.size() < pieces.size()) {
            m_pending = true;
            m_frameTimer.start(MarkdownDocument::frameInterval);
        }
    }
}

QStringList MarkdownBlockList::sources() const
{
    QStringList sources;
    for (const MarkdownDocumentBuilder::Piece &piece : m_pieces)
        sources.append(piece.source);
    return sources;
}

int MarkdownBlockList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pieces.size());
}

QVariant MarkdownBlockList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const MarkdownDocumentBuilder::Piece &piece = m_pieces[index.row()];
    switch (role) {
    case SourceRole:
        return piece.source;
    case JoinsPreviousRole:
        return piece.joins.previous;
    case JoinsNextRole:
        return piece.joins.next;
    case IsCodeRole:
        return piece.isCode;
    case ListContextRole:
        return QVariant::fromValue(piece.list);
    default:
        return {};
    }
}

QHash<int, QByteArray> MarkdownBlockList::roleNames() const
{
    return {{SourceRole, "source"}, {JoinsPreviousRole, "joinsPrevious"}, {JoinsNextRole, "joinsNext"}, {IsCodeRole, "isCode"}, {ListContextRole, "listContext"}};
}
