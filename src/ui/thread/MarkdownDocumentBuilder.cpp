#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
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
#include <memory>

namespace {

const QColor codeBackground(128, 128, 128, 38);
const QColor linkColor(10, 132, 255);
const QColor ruleColor(128, 128, 128, 90);
constexpr int quoteIndentPixels = 14;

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

std::unique_ptr<cmark_node, NodeDeleter> parse(const QByteArray &utf8)
{
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    for (const char *name : {"table", "tasklist", "strikethrough", "autolink", "tagfilter"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    return std::unique_ptr<cmark_node, NodeDeleter>(cmark_parser_finish(parser.get()));
}

// Nesting deeper than these is drawn at the deepest of these indents, so that the text of a
// pathologically nested reply stays in the card.
constexpr int maxQuoteIndentLevels = 5;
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

class DocumentWriter
{
public:
    // Writes at the cursor; `reuseCurrentBlock` says whether the block there is still empty and
    // takes the next block's content (the document's first block, or the one after a frame).
    DocumentWriter(QTextCursor cursor, bool reuseCurrentBlock, const CodeBlockHighlighter &highlighter)
        : m_cursor(std::move(cursor)),
          m_highlighter(highlighter),
          m_reuseCurrentBlock(reuseCurrentBlock),
          m_metrics(m_cursor.document()->defaultFont())
    {
        m_mutedColor = highlighter.theme().plainTextColor;
        m_mutedColor.setAlphaF(0.62f);
    }

    void writeTopLevelBlock(cmark_node *top)
    {
        walk(top, [this](cmark_node *node) { return enterBlock(node); }, [this](cmark_node *node) { exitBlock(node); });
    }
    int position() const { return m_cursor.position(); }
    bool reusesCurrentBlock() const { return m_reuseCurrentBlock; }

private:
    struct ListLevel
    {
        QTextListFormat format;
        QTextList *list = nullptr;
        bool ordered = false;
        bool tight = true;
        bool itemPending = false;
        int nextNumber = 1;
        QChar delimiter;
        std::optional<bool> taskChecked;
    };

    // Starts a block-level node; true when its children are blocks to walk.
    bool enterBlock(cmark_node *node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            startBlock(paragraphFormat(), textFormat());
            writeInlines(node, textFormat());
            return false;
        case CMARK_NODE_HEADING:
            writeHeading(node);
            return false;
        case CMARK_NODE_BLOCK_QUOTE:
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
            return;
        case CMARK_NODE_LIST:
            exitList(node);
            return;
        case CMARK_NODE_ITEM:
            if (m_lists.last().itemPending) // an empty item still shows its bullet
                startBlock(paragraphFormat(), QTextCharFormat());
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
            if (character.isSpace() || character == zeroWidthSpace) {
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
    int quoteMargin() const { return quoteIndentPixels * std::min(m_quoteLevel, maxQuoteIndentLevels); }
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
        if (level.ordered) {
            // Qt's lists count from 1: ordered items carry their number as text, hanging left.
            const QString marker = QString::number(level.nextNumber) + level.delimiter + u' ';
            QTextBlockFormat format = m_cursor.blockFormat();
            format.setTextIndent(-m_metrics.horizontalAdvance(marker));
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
            m_cursor.setBlockFormat(format);
        }
    }

    QTextBlockFormat paragraphFormat() const
    {
        QTextBlockFormat format;
        const bool tightItem = !m_lists.isEmpty() && m_lists.last().tight;
        format.setBottomMargin(tightItem ? 2 : 8);
        if (m_quoteLevel > 0) {
            format.setProperty(QTextFormat::BlockQuoteLevel, m_quoteLevel);
            format.setLeftMargin(quoteMargin());
        }
        return format;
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
        m_lists.append(level);
    }

    void exitList(cmark_node *node)
    {
        m_lists.removeLast();
        // Space between a list and what follows it, as between paragraphs.
        const bool endsItem = cmark_node_get_type(cmark_node_parent(node)) == CMARK_NODE_ITEM && !cmark_node_next(node);
        if (!endsItem && !m_reuseCurrentBlock) {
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
    // lines joined by line separators.
    void writeCodeBlock(cmark_node *node)
    {
        if (!m_lists.isEmpty() && m_lists.last().itemPending) // a code block first in an item still shows its bullet
            startBlock(paragraphFormat(), QTextCharFormat());
        QTextFrameFormat frame;
        frame.setBackground(codeBackground);
        frame.setPadding(8);
        frame.setBorder(0);
        frame.setTopMargin(2);
        frame.setBottomMargin(10);
        frame.setLeftMargin(contentMargin());
        QTextBlockFormat format;
        format.setNonBreakableLines(true);
        format.setProperty(QTextFormat::BlockCodeFence, QChar(u'`'));
        if (m_quoteLevel > 0)
            format.setProperty(QTextFormat::BlockQuoteLevel, m_quoteLevel);
        const QString info = QString::fromUtf8(cmark_node_get_fence_info(node)).trimmed();
        const std::optional<QString> language = info.isEmpty() ? std::nullopt : std::optional(info.section(u' ', 0, 0));
        if (language)
            format.setProperty(QTextFormat::BlockCodeLanguage, *language);
        QTextCharFormat charFormat;
        charFormat.setFontFamilies(monospaceFamilies());
        charFormat.setFontFixedPitch(true);
        charFormat.setProperty(QTextFormat::FontPixelSize, MarkdownDocumentBuilder::baseFontPixelSize - 2);

        m_reuseCurrentBlock = false;
        QTextFrame *codeFrame = m_cursor.insertFrame(frame);
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(charFormat);

        const QString code = withoutFinalLineBreak(literalOf(node));
        for (const StyledRun &run : m_highlighter.highlightCodeBlock(code, language)) {
            QTextCharFormat runFormat = charFormat;
            if (run.foreground)
                runFormat.setForeground(*run.foreground);
            m_cursor.insertText(blockText(run.text), runFormat);
        }
        m_cursor = codeFrame->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_reuseCurrentBlock = true;
    }

    void writeTable(cmark_node *node)
    {
        int rows = 0;
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row))
            ++rows;
        const int columns = cmark_gfm_extensions_get_table_columns(node);
        if (rows == 0 || columns == 0)
            return;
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
        format.setHeaderRowCount(1);
        format.setBottomMargin(8);
        format.setLeftMargin(contentMargin());

        m_reuseCurrentBlock = false;
        QTextTable *table = m_cursor.insertTable(rows, columns, format);
        int rowIndex = 0;
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row), ++rowIndex) {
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
    }

    // Writes an inline leaf; for a container, the format of its children.
    std::optional<QTextCharFormat> writeInline(cmark_node *node, QTextCharFormat format, InlineContext context)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_FOOTNOTE_REFERENCE:
            m_cursor.insertText(breakableText(blockText(literalOf(node))), format);
            return std::nullopt;
        case CMARK_NODE_HTML_INLINE: {
            // Raw HTML shows as its source, but for a line break in a table cell, which has no
            // other way to break a line.
            const QString html = literalOf(node);
            const bool lineBreak = context == InlineContext::TableCell && isLineBreakTag(html);
            m_cursor.insertText(lineBreak ? QString(QChar::LineSeparator) : breakableText(blockText(html)), format);
            return std::nullopt;
        }
        case CMARK_NODE_SOFTBREAK:
            m_cursor.insertText(QStringLiteral(" "), format);
            return std::nullopt;
        case CMARK_NODE_LINEBREAK:
            m_cursor.insertText(QString(QChar::LineSeparator), format);
            return std::nullopt;
        case CMARK_NODE_CODE:
            format.setFontFamilies(monospaceFamilies());
            format.setFontFixedPitch(true);
            format.setBackground(codeBackground);
            m_cursor.insertText(breakableText(blockText(literalOf(node))), format);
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
                m_cursor.insertText(breakableText(blockText(url)), format);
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
    const CodeBlockHighlighter &m_highlighter;
    QList<ListLevel> m_lists;
    int m_quoteLevel = 0;
    bool m_reuseCurrentBlock;
    QFontMetricsF m_metrics;
    QColor m_mutedColor;
    int m_unbrokenRun = 0;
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
    static const QRegularExpression definition(QStringLiteral("^ {0,3}\\[[^\\]]+\\]:"), QRegularExpression::MultilineOption);
    return markdown.contains(definition);
}

} // namespace

void MarkdownDocumentBuilder::build(QTextDocument &document, const QString &markdown,
                                    const CodeBlockHighlighter &highlighter)
{
    MarkdownDocumentBuilder().render(document, markdown, highlighter);
}

void MarkdownDocumentBuilder::render(QTextDocument &document, const QString &markdown,
                                     const CodeBlockHighlighter &highlighter)
{
    const auto root = parse(markdown.toUtf8());
    QFont font = document.defaultFont();
    if (font.pixelSize() != baseFontPixelSize) {
        font.setPixelSize(baseFontPixelSize);
        document.setDefaultFont(font);
    }
    QList<cmark_node *> nodes;
    QList<int> startLines;
    for (cmark_node *node = cmark_node_first_child(root.get()); node; node = cmark_node_next(node)) {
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
    const bool sameDocument = m_document == &document && m_revision == document.revision()
                              && !hasLinkReferenceDefinition(markdown) && ordered;
    if (sameDocument) {
        while (kept < blocks.size() && kept < m_rendered.size() && blocks[kept].source == m_rendered[kept].source)
            ++kept;
        // The last kept block may end in a way that the next one's start changes (a list that goes
        // on): keep only blocks followed by one that is kept too or by the changed one, never the
        // one right before it when it is the previous last block.
        if (kept == m_rendered.size() && kept > 0 && kept < blocks.size())
            --kept;
    }

    // One edit block: the layout and the views hear of one change at the end, not of every
    // insertion (which would lay out a long reply again for each run of text).
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    bool reuse = true;
    QTextBlockFormat lastKeptFormat;
    QTextCharFormat lastKeptCharFormat;
    if (kept > 0) {
        cursor.setPosition(m_rendered[kept - 1].endPosition);
        reuse = m_rendered[kept - 1].reusesCurrentBlock;
        lastKeptFormat = cursor.blockFormat();
        lastKeptCharFormat = cursor.blockCharFormat();
    }
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Removing the line breaks after the last kept block leaves it with the format of the block
    // that followed it: give it back its own.
    cursor.setBlockFormat(lastKeptFormat);
    cursor.setBlockCharFormat(lastKeptCharFormat);
    DocumentWriter writer(cursor, reuse, highlighter);
    for (qsizetype index = 0; index < nodes.size(); ++index) {
        if (index < kept) {
            blocks[index] = m_rendered[index];
            continue;
        }
        writer.writeTopLevelBlock(nodes[index]);
        blocks[index].endPosition = writer.position();
        blocks[index].reusesCurrentBlock = writer.reusesCurrentBlock();
    }
    cursor.endEditBlock();
    m_rendered = blocks;
    m_document = &document;
    m_revision = document.revision();
}

QStringList MarkdownDocumentBuilder::topLevelSources(const QString &markdown)
{
    if (hasLinkReferenceDefinition(markdown))
        return {markdown};
    const auto root = parse(markdown.toUtf8());
    QList<int> startLines;
    for (cmark_node *node = cmark_node_first_child(root.get()); node; node = cmark_node_next(node))
        startLines.append(cmark_node_get_start_line(node));
    if (!startsAreOrdered(startLines))
        return {markdown};
    return sourcesOf(markdown, startLines);
}

int MarkdownDocumentBuilder::headingPixelSize(int level)
{
    static const int sizes[] = {26, 22, 19, 17, 15, 14};
    return sizes[qBound(1, level, 6) - 1];
}
