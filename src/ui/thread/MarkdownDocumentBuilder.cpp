#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>

namespace {

const QColor codeBackground(128, 128, 128, 38);
const QColor linkColor(10, 132, 255);
const QColor ruleColor(128, 128, 128, 90);
constexpr int taskIndentPixels = 8;

bool hasTypeString(cmark_node *node, const char *type)
{
    return std::strcmp(cmark_node_get_type_string(node), type) == 0;
}

QString literalOf(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

QString withoutFinalLineBreak(QString text)
{
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QStringList monospaceFamilies()
{
    return {QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), QStringLiteral("monospace")};
}

struct ParserDeleter
{
    void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter
{
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};

// The extensions of a rendering parse; splitting a text into blocks needs only the table's,
// the one that makes blocks. cmark-gfm keeps the extensions' special characters in one table for
// all threads, and each parse takes them out again when it ends: a split on a worker, which
// takes out only the table's '|', changes no rendering parse beside it (a '|' that is no special
// character there only ends no run of text).
const char *const renderExtensions[] = {"table", "tasklist", "strikethrough", "autolink", "tagfilter"};
const char *const blockExtensions[] = {"table"};

// Held by each parse for rendering (see MarkdownDocumentBuilder::parse).
QMutex renderParseMutex;

std::unique_ptr<cmark_node, NodeDeleter> parseUtf8(const QByteArray &utf8, std::span<const char *const> extensions = renderExtensions)
{
    static const bool registered = (cmark_gfm_core_extensions_ensure_registered(), true);
    Q_UNUSED(registered);
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    for (const char *name : extensions) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    return std::unique_ptr<cmark_node, NodeDeleter>(cmark_parser_finish(parser.get()));
}

// Nesting deeper than this is drawn at the deepest of these indents, so that the text of a
// pathologically nested reply stays in the card.
constexpr int maxListIndentLevels = 5;
// Runs of text longer than this without a break opportunity get one (a zero-width space): the
// text layout is quadratic in the length of an unbreakable run.
constexpr int maxUnbrokenRun = 64;
const QChar zeroWidthSpace(0x200B);

// Text as the document may hold it inside one block: line ends and paragraph separators become
// line breaks within the block, and the document's own frame marks are replaced.
QString blockText(QString text)
{
    for (QChar &character : text) {
        switch (character.unicode()) {
        case u'\n':
        case u'\r':
        case QChar::ParagraphSeparator:
            character = QChar::LineSeparator;
            break;
        case 0xFDD0: // QTextBeginningOfFrame
        case 0xFDD1: // QTextEndOfFrame
            character = QChar::ReplacementCharacter;
            break;
        default:
            break;
        }
    }
    return text;
}

// The width of an ordered item's number in the body font, from the widths of its characters
// (measuring would load fonts while the document is built).
qreal markerWidth(const QString &marker)
{
    qreal ems = 0;
    for (const QChar character : marker)
        ems += character.isDigit() ? 0.57 : 0.3;
    return ems * MarkdownDocumentBuilder::baseFontPixelSize;
}

bool isLineBreakTag(const QString &html)
{
    static const QRegularExpression lineBreak(QStringLiteral("^<br\\s*/?>$"), QRegularExpression::CaseInsensitiveOption);
    return lineBreak.match(html).hasMatch();
}

// Walks a block's subtree without recursion, so that any nesting depth fits the stack: `enter`
// says whether to walk a node's children, `exit` is called after them.
template<typename Enter, typename Exit>
void walk(cmark_node *top, Enter enter, Exit exit)
{
    cmark_node *node = top;
    for (;;) {
        if (enter(node)) {
            if (cmark_node *child = cmark_node_first_child(node)) {
                node = child;
                continue;
            }
            exit(node);
        }
        while (node != top && !cmark_node_next(node)) {
            node = cmark_node_parent(node);
            exit(node);
        }
        if (node == top)
            return;
        node = cmark_node_next(node);
    }
}

struct ListLevel
{
    QTextListFormat format;
    QTextList *list = nullptr;
    bool ordered = false;
    bool tight = true;
    bool itemPending = false;
    // Whether an item has shown its marker yet (an unordered list's QTextList exists then).
    bool started = false;
    int nextNumber = 1;
    QChar delimiter;
    std::optional<bool> taskChecked;

    // The same but for the QTextList, which belongs to one document.
    bool sameAs(const ListLevel &other) const
    {
        return format == other.format && ordered == other.ordered && tight == other.tight && itemPending == other.itemPending
               && started == other.started && nextNumber == other.nextNumber && delimiter == other.delimiter
               && taskChecked == other.taskChecked;
    }
};

// The writer at the start of a block inside a top-level block, so that a later render of the
// same top-level block can go on writing from there (a growing list is then written again only
// from its last item).
struct WriterCheckpoint
{
    // The block's first line in the text, and its first character's offset in its top-level
    // block's source.
    int line = 0;
    qsizetype sourceOffset = 0;
    // The cursor's position before the block, and the format of the block there at the time.
    int position = 0;
    QTextBlockFormat blockFormat;
    QTextCharFormat charFormat;
    QList<ListLevel> lists;
    int quoteLevel = 0;
    QList<int> quoteEdges;
    bool reuseCurrentBlock = false;
};

class DocumentWriter
{
public:
    // Writes at the cursor; `reuseCurrentBlock` says whether the block there is still empty and
    // takes the next block's content (the document's first block, or the one after a frame).
    DocumentWriter(QTextCursor cursor, bool reuseCurrentBlock, const CodeBlockHighlighter &highlighter,
                   MarkdownDocumentBuilder::SliceJoins joins)
        : m_cursor(std::move(cursor)),
          m_joins(joins),
          m_highlighter(highlighter),
          m_reuseCurrentBlock(reuseCurrentBlock)
    {
        m_mutedColor = highlighter.theme().plainTextColor;
        m_mutedColor.setAlphaF(0.62f);
    }

    // Writes a top-level block; `record`, when given, keeps the checkpoint of its last block,
    // from which a later render may go on (and stays untouched when there is none).
    void writeTopLevelBlock(cmark_node *top, WriterCheckpoint *record = nullptr)
    {
        m_mode = Mode::Writing;
        m_record = record;
        walkBlocks(top);
        m_record = nullptr;
    }
    // Writes a top-level block on from its block `resumeAt`, found by resumableBlock() for the
    // checkpoint; the document ends at the checkpoint's position.
    void writeTopLevelBlockFrom(cmark_node *top, cmark_node *resumeAt, const WriterCheckpoint &checkpoint,
                                WriterCheckpoint *record)
    {
        m_mode = Mode::Skipping;
        m_resumeAt = resumeAt;
        m_checkpoint = &checkpoint;
        m_record = record;
        walkBlocks(top);
        m_record = nullptr;
        m_checkpoint = nullptr;
    }
    // The block of `top` at which writing can go on from a checkpoint of an earlier render of
    // it, whose text before the checkpoint's line is the same: the block must start on that line
    // after blocks that all end before it, and find the writer as it was. Null when there is
    // none. Writes nothing.
    cmark_node *resumableBlock(cmark_node *top, const WriterCheckpoint &checkpoint)
    {
        m_mode = Mode::Finding;
        m_checkpoint = &checkpoint;
        m_resumeAt = nullptr;
        m_findingDone = false;
        m_lastSkippedLine = 0;
        walkBlocks(top);
        m_checkpoint = nullptr;
        return m_resumeAt;
    }
    int position() const { return m_cursor.position(); }
    bool reusesCurrentBlock() const { return m_reuseCurrentBlock; }

    // Writes a slice of a long list as that part of the whole list: inside its outer lists (whose
    // items all began before the slice), numbered and spaced as the whole list.
    void setListContext(const MarkdownDocumentBuilder::ListContext &list)
    {
        m_listContext = list;
        m_lists = QList<ListLevel>(list.depth);
    }

private:
    // Writing writes; the other modes only follow the nesting, to find a checkpoint's block or to
    // reach it.
    enum class Mode { Writing, Skipping, Finding };

    void walkBlocks(cmark_node *top)
    {
        m_top = top;
        // The nodes nothing follows, whose lists a slice that continues ends without space.
        m_endingNodes.clear();
        if (m_listContext.continues && !cmark_node_next(top)) {
            for (cmark_node *node = top; node; node = cmark_node_last_child(node))
                m_endingNodes.insert(node);
        }
        walk(top, [this](cmark_node *node) { return enterBlock(node); }, [this](cmark_node *node) { exitBlock(node); });
    }

    static bool isLeafBlock(cmark_node *node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_THEMATIC_BREAK:
            return true;
        default:
            return hasTypeString(node, "table");
        }
    }
    // A block that always writes something, so that nothing after it changes the blocks before.
    static bool isResumable(cmark_node *node) { return isLeafBlock(node) && !hasTypeString(node, "table"); }

    // Whether nothing follows the node in the top-level block being written (the checkpoint of
    // the block a later render may go on from is taken only there: copying the state is as
    // costly as the nesting is deep).
    bool isLastInTopLevelBlock(cmark_node *node) const
    {
        for (; node && node != m_top; node = cmark_node_parent(node)) {
            if (cmark_node_next(node))
                return false;
        }
        return true;
    }

    bool sameStateAs(const WriterCheckpoint &checkpoint) const
    {
        // std::equal, not QList's ==: Qt 6.4's compares an empty list with a cleared one by a
        // memcmp of a null pointer.
        return m_quoteLevel == checkpoint.quoteLevel
               && std::equal(m_quoteEdges.cbegin(), m_quoteEdges.cend(), checkpoint.quoteEdges.cbegin(), checkpoint.quoteEdges.cend())
               && m_reuseCurrentBlock == checkpoint.reuseCurrentBlock && m_lists.size() == checkpoint.lists.size()
               && std::equal(m_lists.cbegin(), m_lists.cend(), checkpoint.lists.cbegin(),
                             [](const ListLevel &level, const ListLevel &other) { return level.sameAs(other); });
    }

    WriterCheckpoint checkpointAt(cmark_node *node) const
    {
        return {cmark_node_get_start_line(node), 0, m_cursor.position(), m_cursor.blockFormat(), m_cursor.blockCharFormat(),
                m_lists, m_quoteLevel, m_quoteEdges, m_reuseCurrentBlock};
    }

    // A leaf block while not writing: only what writing it changes in the writer.
    void skipLeafBlock(cmark_node *node)
    {
        const bool framed = cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK || hasTypeString(node, "table");
        if (hasTypeString(node, "table") && !writesTable(node))
            return;
        skipStartBlock();
        m_reuseCurrentBlock = framed;
    }
    void skipStartBlock()
    {
        if (!m_lists.isEmpty() && m_lists.last().itemPending) {
            for (ListLevel &outer : m_lists)
                outer.itemPending = false;
            ListLevel &level = m_lists.last();
            level.started = true;
            if (level.ordered)
                ++level.nextNumber;
        }
        m_reuseCurrentBlock = false;
    }

    // In the modes that do not write, handles a leaf block; true when it is to be written.
    bool reachLeafBlock(cmark_node *node)
    {
        if (m_mode == Mode::Finding) {
            const int line = cmark_node_get_start_line(node);
            if (!m_findingDone && line >= m_checkpoint->line) {
                if (line == m_checkpoint->line && m_lastSkippedLine < line && isResumable(node) && sameStateAs(*m_checkpoint))
                    m_resumeAt = node;
                m_findingDone = true;
            } else if (!m_findingDone) {
                m_lastSkippedLine = std::max(m_lastSkippedLine, cmark_node_get_end_line(node));
            }
        } else if (node == m_resumeAt) {
            // The same state as then, with the lists that the document holds.
            m_lists = m_checkpoint->lists;
            m_quoteLevel = m_checkpoint->quoteLevel;
            m_quoteEdges = m_checkpoint->quoteEdges;
            m_reuseCurrentBlock = m_checkpoint->reuseCurrentBlock;
            m_mode = Mode::Writing;
            return true;
        }
        skipLeafBlock(node);
        return false;
    }

    // Starts a block-level node; true when its children are blocks to walk.
    bool enterBlock(cmark_node *node)
    {
        if (m_mode != Mode::Writing && isLeafBlock(node) && !reachLeafBlock(node))
            return false;
        if (m_record && isResumable(node) && isLastInTopLevelBlock(node))
            *m_record = checkpointAt(node);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            startBlock(paragraphFormat(), textFormat());
            writeInlines(node, textFormat());
            return false;
        case CMARK_NODE_HEADING:
            writeHeading(node);
            return false;
        case CMARK_NODE_BLOCK_QUOTE:
            m_quoteEdges.append(contentMargin());
            ++m_quoteLevel;
            return true;
        case CMARK_NODE_LIST:
            enterList(node);
            return true;
        case CMARK_NODE_ITEM:
            enterItem(node);
            return true;
        case CMARK_NODE_CODE_BLOCK:
            writeCodeBlock(node);
            return false;
        case CMARK_NODE_HTML_BLOCK:
            startBlock(paragraphFormat(), textFormat());
            m_cursor.insertText(breakableText(blockText(withoutFinalLineBreak(literalOf(node)))));
            return false;
        case CMARK_NODE_THEMATIC_BREAK: {
            QTextBlockFormat format = paragraphFormat();
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
            format.setForeground(ruleColor);
            startBlock(format, QTextCharFormat());
            return false;
        }
        default:
            if (hasTypeString(node, "table")) {
                writeTable(node);
                return false;
            }
            return true;
        }
    }

    void exitBlock(cmark_node *node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_BLOCK_QUOTE:
            --m_quoteLevel;
            m_quoteEdges.removeLast();
            return;
        case CMARK_NODE_LIST:
            exitList(node);
            return;
        case CMARK_NODE_ITEM:
            if (m_lists.last().itemPending) { // an empty item still shows its bullet
                if (m_mode == Mode::Writing)
                    startBlock(paragraphFormat(), QTextCharFormat());
                else
                    skipStartBlock();
            }
            return;
        default:
            return;
        }
    }

    // Prose with a break opportunity in each long unbroken run, counted across the runs of a block.
    QString breakableText(const QString &text)
    {
        QString result;
        result.reserve(text.size());
        for (const QChar character : text) {
            if (character.isSpace() || character == zeroWidthSpace || character == QChar::LineSeparator) {
                m_unbrokenRun = 0;
            } else if (++m_unbrokenRun > maxUnbrokenRun) {
                result += zeroWidthSpace;
                m_unbrokenRun = 1;
            }
            result += character;
        }
        return result;
    }

    int listIndent() const { return std::min(int(m_lists.size()), maxListIndentLevels); }
    int quoteMargin() const
    {
        return MarkdownDocumentBuilder::quoteIndentPixels * std::min(m_quoteLevel, MarkdownDocumentBuilder::maxQuoteIndentLevels);
    }
    // The left edge of the current container's content, for frames (which take no indent).
    qreal contentMargin() const
    {
        return quoteMargin() + listIndent() * m_cursor.document()->indentWidth();
    }

    // Reuses the empty block the document (or a table) leaves behind, else opens a new one.
    void startBlock(QTextBlockFormat format, const QTextCharFormat &charFormat)
    {
        const bool startsItem = !m_lists.isEmpty() && m_lists.last().itemPending;
        if (!m_lists.isEmpty() && (!startsItem || m_lists.last().ordered))
            format.setIndent(format.indent() + listIndent());
        if (m_reuseCurrentBlock) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(charFormat);
            m_cursor.setCharFormat(charFormat);
            m_reuseCurrentBlock = false;
        } else {
            m_cursor.insertBlock(format, charFormat);
        }
        m_unbrokenRun = 0;
        if (startsItem)
            joinPendingListItem();
    }

    // The block just started is the first of the innermost open item (the items around it, which
    // start with the same block, show no marker of their own).
    void joinPendingListItem()
    {
        for (ListLevel &outer : m_lists)
            outer.itemPending = false;
        ListLevel &level = m_lists.last();
        level.started = true;
        if (level.ordered) {
            // Qt's lists count from 1: ordered items carry their number as text, hanging left.
            const QString marker = QString::number(level.nextNumber) + level.delimiter + u' ';
            QTextBlockFormat format = m_cursor.blockFormat();
            format.setTextIndent(-markerWidth(marker));
            format.setProperty(MarkdownDocumentBuilder::ListItemNumberProperty, level.nextNumber);
            m_cursor.setBlockFormat(format);
            m_cursor.insertText(marker, m_cursor.blockCharFormat());
            ++level.nextNumber;
            return;
        }
        if (level.list)
            level.list->add(m_cursor.block());
        else
            level.list = m_cursor.createList(level.format);
        if (level.taskChecked) {
            QTextBlockFormat format = m_cursor.blockFormat();
            format.setMarker(*level.taskChecked ? QTextBlockFormat::MarkerType::Checked
                                                : QTextBlockFormat::MarkerType::Unchecked);
            format.setTextIndent(taskIndentPixels); // the box is wider than a bullet: its left edge at the bullets'

            m_cursor.setBlockFormat(format);
        }
    }

    // A slice's joins are those of the top-level block that was cut: a block inside the slices of
    // a cut quote is whole.
    MarkdownDocumentBuilder::SliceJoins sliceJoins() const
    {
        return m_lists.isEmpty() && m_quoteLevel == 0 ? m_joins : MarkdownDocumentBuilder::SliceJoins();
    }

    QTextBlockFormat paragraphFormat() const
    {
        QTextBlockFormat format;
        const bool tightItem = !m_lists.isEmpty() && m_lists.last().tight;
        const bool joinsNextSlice = sliceJoins().next;
        format.setBottomMargin(joinsNextSlice ? 0 : tightItem ? 2 : 8);
        if (m_quoteLevel > 0) {
            markQuoted(format);
            format.setLeftMargin(quoteMargin());
        }
        return format;
    }

    // A quoted block's nesting, and where each level's content begins, for the bars beside it.
    void markQuoted(QTextBlockFormat &format) const
    {
        if (m_quoteLevel == 0)
            return;
        format.setProperty(QTextFormat::BlockQuoteLevel, m_quoteLevel);
        QVariantList edges;
        for (const int edge : m_quoteEdges.first(std::min(m_quoteEdges.size(), qsizetype(MarkdownDocumentBuilder::maxQuoteIndentLevels))))
            edges.append(edge);
        format.setProperty(MarkdownDocumentBuilder::QuoteEdgesProperty, edges);
    }

    // The character format of body text: muted inside a quote.
    QTextCharFormat textFormat() const
    {
        QTextCharFormat format;
        if (m_quoteLevel > 0)
            format.setForeground(m_mutedColor);
        return format;
    }

    void writeHeading(cmark_node *node)
    {
        const int level = cmark_node_get_heading_level(node);
        QTextBlockFormat format = paragraphFormat();
        format.setHeadingLevel(level);
        format.setTopMargin(level <= 2 ? 10 : 6);
        QTextCharFormat charFormat = textFormat();
        charFormat.setProperty(QTextFormat::FontPixelSize, MarkdownDocumentBuilder::headingPixelSize(level));
        charFormat.setFontWeight(QFont::Bold);
        startBlock(format, charFormat);
        writeInlines(node, charFormat);
    }

    void enterList(cmark_node *node)
    {
        ListLevel level;
        const int depth = int(m_lists.size()) + 1;
        if (cmark_node_get_list_type(node) == CMARK_ORDERED_LIST) {
            level.ordered = true;
            level.nextNumber = cmark_node_get_list_start(node);
            level.delimiter = cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? u')' : u'.';
        } else {
            static const QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                             QTextListFormat::ListSquare};
            level.format.setStyle(bullets[(depth - 1) % 3]);
        }
        level.format.setIndent(std::min(depth, maxListIndentLevels));
        level.tight = cmark_node_get_list_tight(node);
        if (m_listsEntered < m_listContext.tight.size())
            level.tight = m_listContext.tight[m_listsEntered];
        if (m_listsEntered == 0 && m_listContext.isSlice())
            level.nextNumber = m_listContext.number;
        ++m_listsEntered;
        m_lists.append(level);
    }

    void exitList(cmark_node *node)
    {
        m_lists.removeLast();
        if (m_mode != Mode::Writing)
            return;
        // Space between a list and what follows it, as between paragraphs.
        const bool endsItem = cmark_node_get_type(cmark_node_parent(node)) == CMARK_NODE_ITEM && !cmark_node_next(node);
        // A list that goes on in the next slice ends there, or as the last block of an item.
        const bool goesOn = m_endingNodes.contains(node);
        if (!endsItem && !goesOn && !m_reuseCurrentBlock) {
            QTextBlockFormat format = m_cursor.blockFormat();
            format.setBottomMargin(std::max(format.bottomMargin(), qreal(8)));
            m_cursor.setBlockFormat(format);
        }
    }

    void enterItem(cmark_node *node)
    {
        ListLevel &level = m_lists.last();
        level.itemPending = true;
        level.taskChecked.reset();
        if (hasTypeString(node, "tasklist"))
            level.taskChecked = cmark_gfm_extensions_get_tasklist_item_checked(node);
    }

    // A frame of its own gives the code its background and padding; the code is one block, its
    // lines joined by line separators. A frame's background covers its margins too: indented code
    // (in a list or quote) sits in an outer frame that holds the indent.
    void writeCodeBlock(cmark_node *node)
    {
        if (!m_lists.isEmpty() && m_lists.last().itemPending) // a code block first in an item still shows its bullet
            startBlock(paragraphFormat(), QTextCharFormat());
        QTextFrameFormat frame;
        frame.setBackground(codeBackground);
        frame.setPadding(8);
        frame.setBorder(0);
        QTextFrameFormat outerFrame;
        outerFrame.setBorder(0);
        QTextFrameFormat &margins = contentMargin() > 0 ? outerFrame : frame;
        margins.setTopMargin(sliceJoins().previous ? 0 : 2);
        margins.setBottomMargin(sliceJoins().next ? 0 : 10);
        margins.setLeftMargin(contentMargin());
        QTextBlockFormat format;
        format.setProperty(QTextFormat::BlockCodeFence, QChar(u'`'));
        markQuoted(format);
        const QString info = QString::fromUtf8(cmark_node_get_fence_info(node)).trimmed();
        const std::optional<QString> language = info.isEmpty() ? std::nullopt : std::optional(info.section(u' ', 0, 0));
        if (language)
            format.setProperty(QTextFormat::BlockCodeLanguage, *language);
        QTextCharFormat charFormat;
        charFormat.setFontFamilies(monospaceFamilies());
        charFormat.setFontFixedPitch(true);
        charFormat.setProperty(QTextFormat::FontPixelSize, MarkdownDocumentBuilder::baseFontPixelSize - 2);

        m_reuseCurrentBlock = false;
        // The outer frame's blocks before and after the code's frame take no height.
        QTextBlockFormat emptyBlock;
        emptyBlock.setLineHeight(0, QTextBlockFormat::FixedHeight);
        markQuoted(emptyBlock);
        QTextFrame *indentFrame = contentMargin() > 0 ? m_cursor.insertFrame(outerFrame) : nullptr;
        if (indentFrame)
            m_cursor.setBlockFormat(emptyBlock);
        QTextFrame *codeFrame = m_cursor.insertFrame(frame);
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(charFormat);

        m_unbrokenRun = 0;
        const QString code = withoutFinalLineBreak(literalOf(node));
        for (const StyledRun &run : m_highlighter.highlightCodeBlock(code, language)) {
            QTextCharFormat runFormat = charFormat;
            if (run.foreground)
                runFormat.setForeground(*run.foreground);
            m_cursor.insertText(breakableText(blockText(run.text)), runFormat);
        }
        m_cursor = codeFrame->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        if (indentFrame) {
            m_cursor.setBlockFormat(emptyBlock);
            m_cursor = indentFrame->lastCursorPosition();
            m_cursor.movePosition(QTextCursor::NextBlock);
        }
        m_reuseCurrentBlock = true;
    }

    // A slice after the first repeats its table's header in its source, to be parsed alike.
    cmark_node *firstTableRow(cmark_node *table) const
    {
        cmark_node *firstRow = cmark_node_first_child(table);
        return sliceJoins().previous && firstRow ? cmark_node_next(firstRow) : firstRow;
    }
    bool writesTable(cmark_node *table) const
    {
        return firstTableRow(table) && cmark_gfm_extensions_get_table_columns(table) > 0;
    }

    void writeTable(cmark_node *node)
    {
        if (!writesTable(node))
            return;
        cmark_node *firstRow = firstTableRow(node);
        int rows = 0;
        for (cmark_node *row = firstRow; row; row = cmark_node_next(row))
            ++rows;
        const int columns = cmark_gfm_extensions_get_table_columns(node);
        const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(node);
        if (!m_lists.isEmpty() && m_lists.last().itemPending) // a table first in an item still shows its bullet
            startBlock(paragraphFormat(), QTextCharFormat());

        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderBrush(ruleColor);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setHeaderRowCount(sliceJoins().previous ? 0 : 1);
        format.setBottomMargin(sliceJoins().next ? 0 : 8);
        format.setLeftMargin(contentMargin());
        if (sliceJoins().previous || sliceJoins().next) {
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            format.setColumnWidthConstraints(
                QList<QTextLength>(columns, QTextLength(QTextLength::PercentageLength, 100.0 / columns)));
        }

        m_reuseCurrentBlock = false;
        QTextTable *table = m_cursor.insertTable(rows, columns, format);
        int rowIndex = 0;
        for (cmark_node *row = firstRow; row; row = cmark_node_next(row), ++rowIndex) {
            const bool header = cmark_gfm_extensions_get_table_row_is_header(row);
            int column = 0;
            for (cmark_node *cell = cmark_node_first_child(row); cell && column < columns;
                 cell = cmark_node_next(cell), ++column) {
                QTextCursor cellCursor = table->cellAt(rowIndex, column).firstCursorPosition();
                QTextBlockFormat cellBlock;
                switch (alignments ? alignments[column] : 0) {
                case 'c':
                    cellBlock.setAlignment(Qt::AlignHCenter);
                    break;
                case 'r':
                    cellBlock.setAlignment(Qt::AlignRight);
                    break;
                default:
                    cellBlock.setAlignment(Qt::AlignLeft);
                }
                cellCursor.setBlockFormat(cellBlock);
                QTextCharFormat cellFormat = textFormat();
                if (header)
                    cellFormat.setFontWeight(QFont::Bold);
                m_unbrokenRun = 0;
                std::swap(m_cursor, cellCursor);
                writeInlines(cell, cellFormat, InlineContext::TableCell);
                std::swap(m_cursor, cellCursor);
            }
        }
        m_cursor = table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_reuseCurrentBlock = true;
    }

    enum class InlineContext { Block, TableCell };

    void writeInlines(cmark_node *parent, const QTextCharFormat &format, InlineContext context = InlineContext::Block)
    {
        // The format of each open inline container, innermost last.
        QList<QTextCharFormat> formats{format};
        walk(
            parent,
            [&](cmark_node *node) {
                if (node == parent)
                    return true;
                std::optional<QTextCharFormat> inner = writeInline(node, formats.last(), context);
                if (inner)
                    formats.append(*inner);
                return inner.has_value();
            },
            [&](cmark_node *node) {
                if (node != parent)
                    formats.removeLast();
            });
        flushText();
    }

    // Inline text goes in a run at a time: neighbours of one format (such as the delimiters that
    // the parser leaves as text nodes of their own) are inserted together, which costs as much as
    // inserting one of them.
    void appendText(const QString &text, const QTextCharFormat &format)
    {
        if (!m_pendingText.isEmpty() && format != m_pendingFormat)
            flushText();
        if (m_pendingText.isEmpty())
            m_pendingFormat = format;
        m_pendingText += text;
    }
    void flushText()
    {
        if (m_pendingText.isEmpty())
            return;
        m_cursor.insertText(m_pendingText, m_pendingFormat);
        m_pendingText.clear();
    }

    // Writes an inline leaf; for a container, the format of its children.
    std::optional<QTextCharFormat> writeInline(cmark_node *node, QTextCharFormat format, InlineContext context)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_FOOTNOTE_REFERENCE:
            appendText(breakableText(blockText(literalOf(node))), format);
            return std::nullopt;
        case CMARK_NODE_HTML_INLINE: {
            // Raw HTML shows as its source, but for a line break in a table cell, which has no
            // other way to break a line.
            const QString html = literalOf(node);
            const bool lineBreak = context == InlineContext::TableCell && isLineBreakTag(html);
            appendText(lineBreak ? QString(QChar::LineSeparator) : breakableText(blockText(html)), format);
            return std::nullopt;
        }
        case CMARK_NODE_SOFTBREAK:
            appendText(QStringLiteral(" "), format);
            return std::nullopt;
        case CMARK_NODE_LINEBREAK:
            appendText(QString(QChar::LineSeparator), format);
            return std::nullopt;
        case CMARK_NODE_CODE:
            format.setFontFamilies(monospaceFamilies());
            format.setFontFixedPitch(true);
            format.setBackground(codeBackground);
            appendText(breakableText(blockText(literalOf(node))), format);
            return std::nullopt;
        case CMARK_NODE_EMPH:
            format.setFontItalic(true);
            break;
        case CMARK_NODE_STRONG:
            format.setFontWeight(QFont::Bold);
            break;
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE: { // no image base: an image shows as a link labelled with its description
            const QString url = QString::fromUtf8(cmark_node_get_url(node));
            format.setAnchor(true);
            format.setAnchorHref(url);
            format.setForeground(linkColor);
            format.setFontUnderline(true);
            if (!cmark_node_first_child(node)) { // nothing to click on: the address is the label
                appendText(breakableText(blockText(url)), format);
                return std::nullopt;
            }
            break;
        }
        default:
            if (hasTypeString(node, "strikethrough"))
                format.setFontStrikeOut(true);
            break;
        }
        if (!cmark_node_first_child(node))
            return std::nullopt;
        return format;
    }

    QTextCursor m_cursor;
    const MarkdownDocumentBuilder::SliceJoins m_joins;
    const CodeBlockHighlighter &m_highlighter;
    QList<ListLevel> m_lists;
    int m_quoteLevel = 0;
    // The left edge of each open quote's container.
    QList<int> m_quoteEdges;
    bool m_reuseCurrentBlock;
    QColor m_mutedColor;
    int m_unbrokenRun = 0;
    Mode m_mode = Mode::Writing;
    cmark_node *m_top = nullptr;
    QString m_pendingText;
    QTextCharFormat m_pendingFormat;
    WriterCheckpoint *m_record = nullptr;
    const WriterCheckpoint *m_checkpoint = nullptr;
    cmark_node *m_resumeAt = nullptr;
    bool m_findingDone = false;
    int m_lastSkippedLine = 0;
    MarkdownDocumentBuilder::ListContext m_listContext;
    qsizetype m_listsEntered = 0;
    QSet<cmark_node *> m_endingNodes;
};

// Where each line starts, counted as the parser counts them: "\n", "\r\n" and a lone "\r" end a line.
QList<qsizetype> lineStarts(const QString &text)
{
    QList<qsizetype> starts{0};
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
            ++index;
        if (text[index] == u'\n' || text[index] == u'\r')
            starts.append(index + 1);
    }
    return starts;
}

// The exact text of each top-level block, from its first line up to the next block's first line.
// Lines are numbered from 1.
QStringList sourcesOf(const QString &text, const QList<int> &startLines)
{
    const QList<qsizetype> starts = lineStarts(text);
    const auto offsetOf = [&](int line) { return line - 1 < starts.size() ? starts[line - 1] : text.size(); };
    QStringList sources;
    for (qsizetype index = 0; index < startLines.size(); ++index) {
        const qsizetype begin = offsetOf(startLines[index]);
        const qsizetype end = index + 1 < startLines.size() ? offsetOf(startLines[index + 1]) : text.size();
        sources.append(text.mid(begin, end - begin));
    }
    return sources;
}

// Whether the blocks' first lines split the text into consecutive pieces. A table made from a
// paragraph's last lines can report the paragraph's first line, and such texts are rendered whole.
bool startsAreOrdered(const QList<int> &startLines)
{
    for (qsizetype index = 0; index < startLines.size(); ++index) {
        if (startLines[index] < 1 || (index > 0 && startLines[index] <= startLines[index - 1]))
            return false;
    }
    return true;
}

// A link reference definition anywhere changes links before it: such texts are rendered whole.
bool hasLinkReferenceDefinition(const QString &markdown)
{
    // After any quote or list markers; the label may hold escaped brackets.
    static const QRegularExpression definition(
        QStringLiteral("^(?: {0,3}(?:>|[-+*]|\\d{1,9}[.)])(?: +|$))* {0,3}\\[(?:[^\\]\\\\]|\\\\.)+\\]:"),
        QRegularExpression::MultilineOption);
    return markdown.contains(definition);
}

QString normalizedLabel(const QString &label)
{
    return label.simplified().toCaseFolded();
}

// The one-line link reference definitions of a text (in quotes and lists too), so that each
// streamed piece can be given those it uses: a piece parsed alone still resolves its references.
class ReferenceDefinitions
{
public:
    explicit ReferenceDefinitions(const QString &markdown)
    {
        static const QRegularExpression definition(
            QStringLiteral("^(?: {0,3}(?:>|[-+*]|\\d{1,9}[.)])(?: +|$))* {0,3}(\\[((?:[^\\]\\\\\\n]|\\\\.){1,999})\\]:"
                           "[ \\t]*\\S+(?:[ \\t]+(?:\"[^\"\\n]*\"|'[^'\\n]*'|\\([^)\\n]*\\)))?)[ \\t]*$"),
            QRegularExpression::MultilineOption);
        for (auto match = definition.globalMatch(markdown); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const QString label = normalizedLabel(found.captured(2));
            if (!m_definitions.contains(label)) // the first definition of a label counts
                m_definitions.insert(label, {int(m_definitions.size()), found.captured(1)});
        }
    }

    // The definitions of the labels that a text uses, in the order they were defined, as lines
    // to go before it.
    QString usedBy(const QString &text) const
    {
        static const QRegularExpression reference(QStringLiteral("\\[((?:[^\\]\\\\\\n]|\\\\.){1,999})\\]"));
        QMap<int, QString> used;
        for (auto match = reference.globalMatch(text); match.hasNext();) {
            const auto found = m_definitions.constFind(normalizedLabel(match.next().captured(1)));
            if (found != m_definitions.constEnd())
                used.insert(found->order, found->text);
        }
        QString lines;
        for (const QString &line : std::as_const(used))
            lines += line + u'\n';
        return used.isEmpty() ? QString() : lines + u'\n';
    }

private:
    struct Definition
    {
        int order = 0;
        QString text;
    };
    QHash<QString, Definition> m_definitions;
};

// Slices of a long block: about this many characters each, tables this many rows.
constexpr qsizetype maxSliceCharacters = 3000;
constexpr int maxSliceRows = 16;
// A list's slices hold at most this many items: a view costs with each block it holds.
constexpr int maxSliceItems = 32;
// Code is shorter: its coloured runs make a character cost about twice as much to lay out and to
// draw, and the growing slice is laid out and drawn whole on every change.
constexpr qsizetype maxCodeSliceCharacters = 1500;

// The text's lines, each with its line end.
QStringList linesOf(const QString &text)
{
    const QList<qsizetype> starts = lineStarts(text);
    QStringList lines;
    for (qsizetype index = 0; index < starts.size(); ++index) {
        const qsizetype end = index + 1 < starts.size() ? starts[index + 1] : text.size();
        if (end > starts[index])
            lines.append(text.mid(starts[index], end - starts[index]));
    }
    return lines;
}

// Groups lines into runs of at most `maxCharacters` (at least one line each) or `maxLines`.
QList<QStringList> groupLines(const QStringList &lines, qsizetype maxCharacters, qsizetype maxLines)
{
    QList<QStringList> groups;
    qsizetype characters = 0;
    for (const QString &line : lines) {
        if (groups.isEmpty() || characters + line.size() > maxCharacters || groups.last().size() >= maxLines) {
            groups.append(QStringList());
            characters = 0;
        }
        groups.last().append(line);
        characters += line.size();
    }
    return groups;
}

QList<MarkdownDocumentBuilder::Piece> joined(const QStringList &sources)
{
    QList<MarkdownDocumentBuilder::Piece> pieces;
    for (qsizetype index = 0; index < sources.size(); ++index)
        pieces.append({sources[index], {index > 0, index + 1 < sources.size()}, false, {}});
    return pieces;
}

QStringList codeSlices(cmark_node *node, const QString &source)
{
    const QStringList lines = linesOf(source);
    int fenceLength = 0;
    int fenceOffset = 0;
    char fenceCharacter = 0;
    if (!cmark_node_get_fenced(node, &fenceLength, &fenceOffset, &fenceCharacter)) {
        QStringList slices;
        for (const QStringList &group : groupLines(lines, maxCodeSliceCharacters, std::numeric_limits<qsizetype>::max()))
            slices.append(group.join(QString()));
        return slices;
    }
    if (lines.size() < 2)
        return {source};
    const QString fence(fenceLength, QChar::fromLatin1(fenceCharacter));
    // The closing fence, when the block has one, is its last line.
    qsizetype closing = cmark_node_get_end_line(node) - cmark_node_get_start_line(node);
    if (closing <= 0 || closing >= lines.size() || !lines[closing].trimmed().startsWith(fence))
        closing = lines.size();
    const QString opening = lines.first();
    const QStringList tail = lines.mid(closing);
    const QList<QStringList> groups = groupLines(lines.mid(1, closing - 1), maxCodeSliceCharacters, std::numeric_limits<qsizetype>::max());
    QStringList slices;
    for (qsizetype index = 0; index < groups.size(); ++index) {
        const bool last = index + 1 == groups.size();
        slices.append(opening + groups[index].join(QString()) + (last ? tail.join(QString()) : fence + u'\n'));
    }
    return slices;
}

QStringList tableSlices(cmark_node *node, const QString &source)
{
    const QStringList lines = linesOf(source);
    const qsizetype end = cmark_node_get_end_line(node) - cmark_node_get_start_line(node) + 1;
    if (lines.size() < 2 + maxSliceRows || end <= 2 || end > lines.size())
        return {source};
    const QString head = lines[0] + lines[1];
    const QString tail = lines.mid(end).join(QString());
    const QList<QStringList> groups = groupLines(lines.mid(2, end - 2), std::numeric_limits<qsizetype>::max(), maxSliceRows);
    QStringList slices;
    for (qsizetype index = 0; index < groups.size(); ++index)
        slices.append(head + groups[index].join(QString()) + (index + 1 == groups.size() ? tail : QString()));
    return slices;
}

// Whether a slice of a paragraph may start with this character and still read as a paragraph:
// not with a character that can open another kind of block.
bool mayStartSlice(QChar character)
{
    return !character.isSpace() && !character.isDigit() && !character.isLowSurrogate()
           && !QStringView(u"#>-+*=|<`~_[!").contains(character);
}

// A paragraph cut where its next slice still reads as a paragraph: before a letter after a blank,
// else before any such character after a blank, else between two characters (a bracket too: a
// run of them is no other block).
QStringList paragraphSlices(const QString &source)
{
    const auto afterBlankBeforeLetter = [&](qsizetype index) { return source[index - 1] == u' ' && source[index].isLetter(); };
    const auto afterBlank = [&](qsizetype index) { return source[index - 1] == u' ' && mayStartSlice(source[index]); };
    const auto anywhere = [&](qsizetype index) {
        return !source[index - 1].isSpace() && (mayStartSlice(source[index]) || source[index] == u'[');
    };
    QStringList slices;
    qsizetype begin = 0;
    while (source.size() - begin > maxSliceCharacters) {
        const qsizetype latest = begin + maxSliceCharacters;
        const qsizetype earliest = begin + maxSliceCharacters / 2;
        qsizetype cut = -1;
        for (const auto &allowed : {std::function<bool(qsizetype)>(afterBlankBeforeLetter), std::function<bool(qsizetype)>(afterBlank),
                                    std::function<bool(qsizetype)>(anywhere)}) {
            for (qsizetype index = latest; index > earliest && cut < 0; --index) {
                if (allowed(index))
                    cut = index;
            }
            if (cut >= 0)
                break;
        }
        if (cut < 0)
            break;
        slices.append(source.mid(begin, cut - begin));
        begin = cut;
    }
    slices.append(source.mid(begin));
    return slices;
}

// The columns of spaces a line starts with.
qsizetype leadingSpaces(QStringView line)
{
    qsizetype spaces = 0;
    while (spaces < line.size() && line[spaces] == u' ')
        ++spaces;
    return spaces;
}

bool isBlankLine(QStringView line)
{
    return line.trimmed().isEmpty();
}

// A long block quote is cut before a block of it, where its lines hold the quote's marker: each
// slice is a quote of its own blocks, rendered as the whole quote renders them.
QStringList quoteSlices(cmark_node *quote, const QString &source)
{
    QList<int> startLines;
    // A table or code block sits in a frame, and a document holds a block before and after each
    // frame: a slice that began or ended with one would show an empty line there.
    QList<bool> isFrame;
    for (cmark_node *child = cmark_node_first_child(quote); child; child = cmark_node_next(child)) {
        startLines.append(cmark_node_get_start_line(child));
        isFrame.append(hasTypeString(child, "table") || cmark_node_get_type(child) == CMARK_NODE_CODE_BLOCK);
    }
    const int firstLine = cmark_node_get_start_line(quote);
    if (startLines.size() < 2 || !startsAreOrdered(startLines) || startLines.first() != firstLine)
        return {source};
    const QList<qsizetype> starts = lineStarts(source);
    const auto startsQuotedLine = [&](qsizetype offset) {
        const QStringView line = QStringView(source).sliced(offset);
        const qsizetype spaces = leadingSpaces(line.first(std::min<qsizetype>(line.size(), 4)));
        return spaces <= 3 && spaces < line.size() && line[spaces] == u'>';
    };
    QStringList slices;
    qsizetype sliceBegin = 0;
    for (qsizetype index = 1; index < startLines.size(); ++index) {
        if (startLines[index] - firstLine >= starts.size())
            break;
        const qsizetype cut = starts[startLines[index] - firstLine];
        if (cut - sliceBegin >= maxSliceCharacters && !isFrame[index - 1] && !isFrame[index] && startsQuotedLine(cut)) {
            slices.append(source.mid(sliceBegin, cut - sliceBegin));
            sliceBegin = cut;
        }
    }
    slices.append(source.mid(sliceBegin));
    return slices;
}

// A long list cut before items at any depth, so that a growing list lays out only its last slice.
// A slice starts with an item that begins its line and holds that item's following siblings with
// all they contain: its lines, without the item's indent, parse as that part of the list. Empty
// when the list cannot be cut so (a quote around items, tabs, a line less indented than its
// slice's first item, content of an outer item after a slice's list).
QList<MarkdownDocumentBuilder::Piece> listSlices(cmark_node *list, const QString &source)
{
    if (source.contains(u'\t'))
        return {};
    const QList<qsizetype> starts = lineStarts(source);
    const int firstLine = cmark_node_get_start_line(list);
    const auto offsetOf = [&](int line) { return line - firstLine < starts.size() ? starts[line - firstLine] : source.size(); };
    const auto lineAt = [&](int line) {
        const qsizetype begin = offsetOf(line);
        return QStringView(source).sliced(begin, offsetOf(line + 1) - begin);
    };

    struct Slice
    {
        int line = 0;
        cmark_node *list = nullptr;
        MarkdownDocumentBuilder::ListContext context;
        int items = 0;
    };
    QList<Slice> slices;
    // The next number of each open list, and how many quotes are open.
    QList<int> numbers;
    int quotes = 0;
    bool sliceListEnded = false;
    // Whether a list just ended before what follows it, which then gets the space after a list.
    bool spaceAfterList = false;
    bool cuttable = true;
    walk(
        list,
        [&](cmark_node *node) {
            if (!cuttable)
                return false;
            switch (cmark_node_get_type(node)) {
            case CMARK_NODE_LIST:
                numbers.append(cmark_node_get_list_start(node));
                if (!slices.isEmpty())
                    slices.last().context.tight.append(cmark_node_get_list_tight(node));
                return true;
            case CMARK_NODE_ITEM: {
                const int number = numbers.last()++;
                const int line = cmark_node_get_start_line(node);
                const int column = cmark_node_get_start_column(node) - 1;
                const bool startsLine = quotes == 0 && leadingSpaces(lineAt(line)) == column;
                if (slices.isEmpty()) {
                    slices.append({line, cmark_node_parent(node), {0, 0, number, {bool(cmark_node_get_list_tight(list))}, false}, 0});
                } else {
                    Slice &current = slices.last();
                    const bool full = offsetOf(line) - offsetOf(current.line) >= maxSliceCharacters || current.items >= maxSliceItems;
                    if (sliceListEnded && !startsLine) {
                        cuttable = false;
                        return false;
                    }
                    if ((sliceListEnded || full) && startsLine && line > current.line) {
                        cmark_node *parent = cmark_node_parent(node);
                        // The list of an item that is its first began in the slice before.
                        if (!cmark_node_previous(node))
                            current.context.tight.removeLast();
                        current.context.continues = !spaceAfterList;
                        slices.append({line, parent, {column, int(numbers.size()) - 1, number, {bool(cmark_node_get_list_tight(parent))}, false}, 0});
                        sliceListEnded = false;
                    }
                }
                ++slices.last().items;
                spaceAfterList = false;
                return true;
            }
            case CMARK_NODE_BLOCK_QUOTE:
                ++quotes;
                return true;
            default:
                // Content of an outer item after the slice's list has no place in a slice.
                if (sliceListEnded)
                    cuttable = false;
                spaceAfterList = false;
                return false;
            }
        },
        [&](cmark_node *node) {
            if (cmark_node_get_type(node) == CMARK_NODE_BLOCK_QUOTE)
                --quotes;
            if (cmark_node_get_type(node) != CMARK_NODE_LIST)
                return;
            numbers.removeLast();
            if (cmark_node_get_type(cmark_node_parent(node)) != CMARK_NODE_ITEM || cmark_node_next(node))
                spaceAfterList = true;
            if (!slices.isEmpty() && node == slices.last().list && node != list)
                sliceListEnded = true;
        });
    if (!cuttable || slices.size() < 2)
        return {};
    QList<MarkdownDocumentBuilder::Piece> pieces;
    for (qsizetype index = 0; index < slices.size(); ++index) {
        const Slice &slice = slices[index];
        const qsizetype begin = offsetOf(slice.line);
        const qsizetype end = index + 1 < slices.size() ? offsetOf(slices[index + 1].line) : source.size();
        for (int line = slice.line; offsetOf(line) < end; ++line) {
            const QStringView text = lineAt(line);
            if (!isBlankLine(text) && leadingSpaces(text) < slice.context.indent)
                return {};
        }
        pieces.append({source.mid(begin, end - begin), {}, false, slice.context});
    }
    return pieces;
}

// The offset of a line (counted from 1, as lineStarts() counts them) in a text, or -1 when the
// text has fewer lines.
qsizetype offsetOfLine(const QString &text, int line)
{
    int current = 1;
    for (qsizetype index = 0; index < text.size() && current < line; ++index) {
        if (text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
            ++index;
        if (text[index] == u'\n' || text[index] == u'\r') {
            if (++current == line)
                return index + 1;
        }
    }
    return current == line ? 0 : -1;
}

} // namespace

struct MarkdownDocumentBuilder::ResumePoint
{
    qsizetype block = 0;
    WriterCheckpoint checkpoint;
};

void MarkdownDocumentBuilder::build(QTextDocument &document, const QString &markdown,
                                    const CodeBlockHighlighter &highlighter)
{
    MarkdownDocumentBuilder().render(document, markdown, highlighter);
}

void MarkdownDocumentBuilder::render(QTextDocument &document, const QString &markdown,
                                     const CodeBlockHighlighter &highlighter)
{
    render(document, markdown, highlighter, SliceJoins());
}

MarkdownDocumentBuilder::ParsedMarkdown MarkdownDocumentBuilder::parse(const QString &markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    const QMutexLocker locker(&renderParseMutex);
    return ParsedMarkdown(parseUtf8(utf8).release(), NodeDeleter());
}

MarkdownDocumentBuilder::ParsedMarkdown MarkdownDocumentBuilder::tryParse(const QString &markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    if (!renderParseMutex.tryLock())
        return nullptr;
    ParsedMarkdown parsed(parseUtf8(utf8).release(), NodeDeleter());
    renderParseMutex.unlock();
    return parsed;
}

void MarkdownDocumentBuilder::render(QTextDocument &document, const QString &markdown,
                                     const CodeBlockHighlighter &highlighter, SliceJoins joins)
{
    render(document, markdown, parse(markdown), highlighter, joins);
}

void MarkdownDocumentBuilder::render(QTextDocument &document, const QString &markdown, const ParsedMarkdown &parsed,
                                     const CodeBlockHighlighter &highlighter, SliceJoins joins)
{
    render(document, markdown, parsed, highlighter, joins, ListContext());
}

void MarkdownDocumentBuilder::render(QTextDocument &document, const QString &markdown, const ParsedMarkdown &parsed,
                                     const CodeBlockHighlighter &highlighter, SliceJoins joins, const ListContext &list)
{
    cmark_node *const root = parsed.get();
    QFont font = document.defaultFont();
    if (font.pixelSize() != baseFontPixelSize) {
        font.setPixelSize(baseFontPixelSize);
        document.setDefaultFont(font);
    }
    QList<cmark_node *> nodes;
    QList<int> startLines;
    for (cmark_node *node = cmark_node_first_child(root); node; node = cmark_node_next(node)) {
        nodes.append(node);
        startLines.append(cmark_node_get_start_line(node));
    }
    const bool ordered = startsAreOrdered(startLines);
    QList<RenderedBlock> blocks;
    if (ordered) {
        for (const QString &source : sourcesOf(markdown, startLines))
            blocks.append({source, 0, false});
    } else {
        blocks.resize(nodes.size()); // rendered whole: their sources are never compared
    }

    // Blocks whose source is unchanged keep their rendering, up to the first that changed.
    qsizetype kept = 0;
    const bool sameDocument = m_document == &document && m_revision == document.revision() && m_joins == joins
                              && m_list == list && !hasLinkReferenceDefinition(markdown) && ordered;
    if (sameDocument) {
        while (kept < blocks.size() && kept < m_rendered.size() && blocks[kept].source == m_rendered[kept].source)
            ++kept;
        // The last kept block may end in a way that the next one's start changes (a list that goes
        // on): keep only blocks followed by one that is kept too or by the changed one, never the
        // one right before it when it is the previous last block.
        if (kept == m_rendered.size() && kept > 0 && kept < blocks.size())
            --kept;
    }

    const bool reuse = kept > 0 ? m_rendered[kept - 1].reusesCurrentBlock : true;
    // The first block rendered again goes on from its last render's checkpoint when its text
    // before it is the same: a growing list or quote is written again only from its last item.
    cmark_node *resumeAt = nullptr;
    const WriterCheckpoint *checkpoint = nullptr;
    if (sameDocument && m_resumePoint && m_resumePoint->block == kept && kept < nodes.size() && kept < m_rendered.size()) {
        checkpoint = &m_resumePoint->checkpoint;
        const QStringView before = QStringView(m_rendered[kept].source).first(checkpoint->sourceOffset);
        if (QStringView(blocks[kept].source).startsWith(before)) {
            DocumentWriter finder(QTextCursor(&document), reuse, highlighter, joins);
            finder.setListContext(list);
            resumeAt = finder.resumableBlock(nodes[kept], *checkpoint);
        }
    }
    // Kept alive while it is written from.
    const std::shared_ptr<const ResumePoint> lastResumePoint = m_resumePoint;

    // One edit block: the layout and the views hear of one change at the end, not of every
    // insertion (which would lay out a long reply again for each run of text).
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QTextBlockFormat lastKeptFormat;
    QTextCharFormat lastKeptCharFormat;
    if (resumeAt) {
        cursor.setPosition(checkpoint->position);
        lastKeptFormat = checkpoint->blockFormat;
        lastKeptCharFormat = checkpoint->charFormat;
    } else if (kept > 0) {
        cursor.setPosition(m_rendered[kept - 1].endPosition);
        lastKeptFormat = cursor.blockFormat();
        lastKeptCharFormat = cursor.blockCharFormat();
    }
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Removing the line breaks after the last kept block leaves it with the format of the block
    // that followed it: give it back its own.
    cursor.setBlockFormat(lastKeptFormat);
    cursor.setBlockCharFormat(lastKeptCharFormat);
    DocumentWriter writer(cursor, reuse, highlighter, joins);
    writer.setListContext(list);
    const qsizetype last = nodes.size() - 1;
    auto resumePoint = std::make_shared<ResumePoint>();
    resumePoint->checkpoint.line = -1;
    for (qsizetype index = 0; index < nodes.size(); ++index) {
        if (index < kept) {
            blocks[index] = m_rendered[index];
            continue;
        }
        WriterCheckpoint *record = index == last && ordered ? &resumePoint->checkpoint : nullptr;
        if (index == kept && resumeAt)
            writer.writeTopLevelBlockFrom(nodes[index], resumeAt, *checkpoint, record);
        else
            writer.writeTopLevelBlock(nodes[index], record);
        blocks[index].endPosition = writer.position();
        blocks[index].reusesCurrentBlock = writer.reusesCurrentBlock();
    }
    if (last >= kept) {
        resumePoint->block = last;
        if (resumePoint->checkpoint.line > 0)
            resumePoint->checkpoint.sourceOffset = offsetOfLine(blocks[last].source, resumePoint->checkpoint.line - startLines[last] + 1);
        const bool found = resumePoint->checkpoint.line > 0 && resumePoint->checkpoint.sourceOffset >= 0;
        m_resumePoint = found ? std::move(resumePoint) : nullptr;
    }
    if (writer.reusesCurrentBlock()) {
        // The empty block a frame leaves at the document's end takes no height: a reply shown as
        // one view per block would otherwise get a blank line below each code block and table.
        QTextBlockFormat trailing;
        trailing.setLineHeight(0, QTextBlockFormat::FixedHeight);
        QTextCursor end(&document);
        end.movePosition(QTextCursor::End);
        end.setBlockFormat(trailing);
    }
    cursor.endEditBlock();
    m_rendered = blocks;
    m_document = &document;
    m_revision = document.revision();
    m_joins = joins;
    m_list = list;
}

QList<MarkdownDocumentBuilder::Piece> MarkdownDocumentBuilder::streamingPieces(const QString &markdown)
{
    const auto root = parseUtf8(markdown.toUtf8(), blockExtensions);
    QList<cmark_node *> nodes;
    QList<int> startLines;
    for (cmark_node *node = cmark_node_first_child(root.get()); node; node = cmark_node_next(node)) {
        nodes.append(node);
        startLines.append(cmark_node_get_start_line(node));
    }
    if (!startsAreOrdered(startLines))
        return {{markdown, {}, false, {}}};
    const QStringList sources = sourcesOf(markdown, startLines);
    QList<Piece> pieces;
    QList<Piece> slices;
    for (qsizetype index = 0; index < nodes.size(); ++index) {
        cmark_node *node = nodes[index];
        const QString &source = sources[index];
        const bool isLong = source.size() > maxSliceCharacters;
        if (cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK) {
            const qsizetype first = pieces.size();
            pieces.append(source.size() > maxCodeSliceCharacters ? joined(codeSlices(node, source)) : QList<Piece>{{source, {}, false, {}}});
            for (qsizetype slice = first; slice < pieces.size(); ++slice)
                pieces[slice].isCode = true;
        }
        else if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH && isLong)
            pieces.append(joined(paragraphSlices(source)));
        else if (hasTypeString(node, "table"))
            pieces.append(joined(tableSlices(node, source)));
        else if (cmark_node_get_type(node) == CMARK_NODE_BLOCK_QUOTE && isLong)
            pieces.append(joined(quoteSlices(node, source)));
        else if (cmark_node_get_type(node) == CMARK_NODE_LIST && isLong && !(slices = listSlices(node, source)).isEmpty())
            pieces.append(slices);
        else
            pieces.append({source, {}, false, {}});
    }
    if (hasLinkReferenceDefinition(markdown)) {
        const ReferenceDefinitions definitions(markdown);
        for (Piece &piece : pieces)
            piece.source.prepend(definitions.usedBy(piece.source));
    }
    return pieces;
}

QString MarkdownDocumentBuilder::listSliceText(const QString &source, const ListContext &list)
{
    if (list.indent == 0)
        return source;
    QString text;
    text.reserve(source.size());
    for (const QString &line : linesOf(source))
        text += QStringView(line).sliced(std::min(leadingSpaces(line), qsizetype(list.indent)));
    return text;
}

void MarkdownDocumentBuilder::prepareFonts()
{
    QString sample = QStringLiteral("Text **bold** *italic* ***both*** `code` [link](https://example.org)\n\n"
                                    "```\ncode block\n```\n\n| head |\n|---|\n| cell |\n\n");
    for (int level = 1; level <= 6; ++level)
        sample += QString(level, u'#') + QStringLiteral(" Heading\n\n");
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,;:!?'\"()[]{}<>/\\|-_=+*&^%$#@~`");
    sample += letters + u' ' + QStringLiteral("**%1** *%1* `%1`").arg(letters);
    QTextDocument document;
    build(document, sample, CodeBlockHighlighter(TextOutputFormat(CodeTheme::lightPreset())));
    document.setTextWidth(500);
    QImage image(document.size().toSize(), QImage::Format_ARGB32_Premultiplied); // letters off the image are not drawn
    QPainter painter(&image);
    document.drawContents(&painter);
    // The text view draws list bullets as characters that the text font lacks: the first search
    // for a font that has them asks fontconfig and takes several ms.
    QFontMetricsF(document.defaultFont()).horizontalAdvance(QStringLiteral("\u2022\u25E6\u25AA"));
}

int MarkdownDocumentBuilder::headingPixelSize(int level)
{
    static const int sizes[] = {26, 22, 19, 17, 15, 14};
    return sizes[qBound(1, level, 6) - 1];
}
