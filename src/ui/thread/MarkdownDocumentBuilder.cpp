#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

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

class DocumentWriter
{
public:
    // Writes at the cursor; `reuseCurrentBlock` says whether the block there is still empty and
    // takes the next block's content (the document's first block, or the one after a frame).
    DocumentWriter(QTextCursor cursor, bool reuseCurrentBlock, const CodeBlockHighlighter &highlighter)
        : m_cursor(std::move(cursor)), m_highlighter(highlighter), m_reuseCurrentBlock(reuseCurrentBlock)
    {
    }

    void writeBlocks(cmark_node *parent)
    {
        for (cmark_node *child = cmark_node_first_child(parent); child; child = cmark_node_next(child))
            writeBlock(child);
    }

    void writeTopLevelBlock(cmark_node *node) { writeBlock(node); }
    int position() const { return m_cursor.position(); }
    bool reusesCurrentBlock() const { return m_reuseCurrentBlock; }

private:
    struct ListLevel
    {
        QTextListFormat format;
        QTextList *list = nullptr;
        bool tight = true;
        bool itemPending = false;
        std::optional<bool> taskChecked;
    };

    void writeBlock(cmark_node *node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            startBlock(paragraphFormat(), QTextCharFormat());
            writeInlines(node, QTextCharFormat());
            return;
        case CMARK_NODE_HEADING:
            writeHeading(node);
            return;
        case CMARK_NODE_BLOCK_QUOTE:
            ++m_quoteLevel;
            writeBlocks(node);
            --m_quoteLevel;
            return;
        case CMARK_NODE_LIST:
            writeList(node);
            return;
        case CMARK_NODE_ITEM:
            writeItem(node);
            return;
        case CMARK_NODE_CODE_BLOCK:
            writeCodeBlock(node);
            return;
        case CMARK_NODE_HTML_BLOCK:
            startBlock(paragraphFormat(), QTextCharFormat());
            m_cursor.insertText(withoutFinalLineBreak(literalOf(node)).replace(u'\n', QChar::LineSeparator));
            return;
        case CMARK_NODE_THEMATIC_BREAK: {
            QTextBlockFormat format = paragraphFormat();
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
            format.setForeground(ruleColor);
            startBlock(format, QTextCharFormat());
            return;
        }
        default:
            if (hasTypeString(node, "table"))
                writeTable(node);
            else
                writeBlocks(node);
            return;
        }
    }

    // Reuses the empty block the document (or a table) leaves behind, else opens a new one.
    void startBlock(QTextBlockFormat format, const QTextCharFormat &charFormat)
    {
        if (!m_lists.isEmpty() && !m_lists.last().itemPending)
            format.setIndent(format.indent() + int(m_lists.size()));
        if (m_reuseCurrentBlock) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(charFormat);
            m_cursor.setCharFormat(charFormat);
            m_reuseCurrentBlock = false;
        } else {
            m_cursor.insertBlock(format, charFormat);
        }
        joinPendingListItem();
    }

    void joinPendingListItem()
    {
        if (m_lists.isEmpty() || !m_lists.last().itemPending)
            return;
        ListLevel &level = m_lists.last();
        level.itemPending = false;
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
            format.setLeftMargin(quoteIndentPixels * m_quoteLevel);
        }
        return format;
    }

    void writeHeading(cmark_node *node)
    {
        const int level = cmark_node_get_heading_level(node);
        QTextBlockFormat format = paragraphFormat();
        format.setHeadingLevel(level);
        format.setTopMargin(level <= 2 ? 10 : 6);
        QTextCharFormat charFormat;
        charFormat.setProperty(QTextFormat::FontPixelSize, MarkdownDocumentBuilder::headingPixelSize(level));
        charFormat.setFontWeight(QFont::Bold);
        startBlock(format, charFormat);
        writeInlines(node, charFormat);
    }

    void writeList(cmark_node *node)
    {
        ListLevel level;
        const int depth = int(m_lists.size()) + 1;
        if (cmark_node_get_list_type(node) == CMARK_ORDERED_LIST) {
            level.format.setStyle(QTextListFormat::ListDecimal); // Qt 6.4 numbers every list from 1
        } else {
            static const QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                             QTextListFormat::ListSquare};
            level.format.setStyle(bullets[(depth - 1) % 3]);
        }
        level.format.setIndent(depth);
        level.tight = cmark_node_get_list_tight(node);
        m_lists.append(level);
        writeBlocks(node);
        m_lists.removeLast();
    }

    void writeItem(cmark_node *node)
    {
        ListLevel &level = m_lists.last();
        level.itemPending = true;
        level.taskChecked.reset();
        if (hasTypeString(node, "tasklist"))
            level.taskChecked = cmark_gfm_extensions_get_tasklist_item_checked(node);
        writeBlocks(node);
        if (m_lists.last().itemPending) // an empty item still shows its bullet
            startBlock(paragraphFormat(), QTextCharFormat());
    }

    // A frame of its own gives the code its background and padding; the code is one block, its
    // lines joined by line separators.
    void writeCodeBlock(cmark_node *node)
    {
        QTextFrameFormat frame;
        frame.setBackground(codeBackground);
        frame.setPadding(8);
        frame.setBorder(0);
        frame.setTopMargin(2);
        frame.setBottomMargin(10);
        frame.setLeftMargin(quoteIndentPixels * m_quoteLevel + 40 * (m_lists.isEmpty() ? 0 : int(m_lists.size())));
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

        if (!m_lists.isEmpty() && m_lists.last().itemPending) // a code block first in an item still shows its bullet
            startBlock(paragraphFormat(), QTextCharFormat());
        m_reuseCurrentBlock = false;
        QTextFrame *codeFrame = m_cursor.insertFrame(frame);
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(charFormat);

        const QString code = withoutFinalLineBreak(literalOf(node));
        for (const StyledRun &run : m_highlighter.highlightCodeBlock(code, language)) {
            QTextCharFormat runFormat = charFormat;
            if (run.foreground)
                runFormat.setForeground(*run.foreground);
            QString text = run.text;
            text.replace(u'\n', QChar::LineSeparator);
            m_cursor.insertText(text, runFormat);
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

        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderBrush(ruleColor);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setHeaderRowCount(1);
        format.setBottomMargin(8);
        if (m_quoteLevel > 0)
            format.setLeftMargin(quoteIndentPixels * m_quoteLevel);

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
                QTextCharFormat cellFormat;
                if (header)
                    cellFormat.setFontWeight(QFont::Bold);
                std::swap(m_cursor, cellCursor);
                writeInlines(cell, cellFormat);
                std::swap(m_cursor, cellCursor);
            }
        }
        m_cursor = table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_reuseCurrentBlock = true;
    }

    void writeInlines(cmark_node *parent, const QTextCharFormat &format)
    {
        for (cmark_node *child = cmark_node_first_child(parent); child; child = cmark_node_next(child))
            writeInline(child, format);
    }

    void writeInline(cmark_node *node, QTextCharFormat format)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_FOOTNOTE_REFERENCE:
            m_cursor.insertText(literalOf(node), format);
            return;
        case CMARK_NODE_SOFTBREAK:
            m_cursor.insertText(QStringLiteral(" "), format);
            return;
        case CMARK_NODE_LINEBREAK:
            m_cursor.insertText(QString(QChar::LineSeparator), format);
            return;
        case CMARK_NODE_CODE:
            format.setFontFamilies(monospaceFamilies());
            format.setFontFixedPitch(true);
            format.setBackground(codeBackground);
            m_cursor.insertText(literalOf(node), format);
            return;
        case CMARK_NODE_EMPH:
            format.setFontItalic(true);
            break;
        case CMARK_NODE_STRONG:
            format.setFontWeight(QFont::Bold);
            break;
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE: // no image base: an image shows as a link labelled with its description
            format.setAnchor(true);
            format.setAnchorHref(QString::fromUtf8(cmark_node_get_url(node)));
            format.setForeground(linkColor);
            format.setFontUnderline(true);
            break;
        default:
            if (hasTypeString(node, "strikethrough"))
                format.setFontStrikeOut(true);
            break;
        }
        writeInlines(node, format);
    }

    QTextCursor m_cursor;
    const CodeBlockHighlighter &m_highlighter;
    QList<ListLevel> m_lists;
    int m_quoteLevel = 0;
    bool m_reuseCurrentBlock;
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
