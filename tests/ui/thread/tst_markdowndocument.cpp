/*
 * Tests that markdown rendered into a QTextDocument gets the right blocks, formats and layout, and
 * that a text arriving bit by bit ends up looking the same as one rendered at once. Three routes
 * are compared: build for a whole text, one builder whose render is called again as the text
 * grows, and streamingPieces, whose pieces are rendered one by one. The describe helpers flatten a
 * document into lines of text, so two routes can be compared block by block. MarkdownBlockList and
 * MarkdownDocument also work on a worker thread and over several frames, so their tests either
 * call flush to apply a text now or run the event loop until the result has come.
 */
#include "ui/thread/MarkdownBlockList.h"
#include "ui/thread/MarkdownDocument.h"
#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QThreadPool>

namespace {

// Shared by the tests in which colours play no part. It is built before main creates the
// application, so neither it nor the light preset may need one.
const CodeBlockHighlighter lightHighlighter{TextOutputFormat(CodeTheme::lightPreset())};

// Runs the event loop until the list's rows are these pieces; false when they do not come.
bool settlesOn(const MarkdownBlockList &blocks, const QList<MarkdownDocumentBuilder::Piece> &expected)
{
    QElapsedTimer clock;
    clock.start();
    // Compares before waiting, so a list that is already right returns at once, and compares again
    // after each wake-up, since rows may pass through several states on the way.
    while (blocks.pieces() != expected) {
        if (clock.elapsed() > 30000)
            return false;
        // A new loop each round takes its connections with it when it goes, so no old ones pile up
        // on the list.
        QEventLoop loop;
        QObject::connect(&blocks, &QAbstractItemModel::dataChanged, &loop, &QEventLoop::quit);
        QObject::connect(&blocks, &QAbstractItemModel::rowsInserted, &loop, &QEventLoop::quit);
        QObject::connect(&blocks, &QAbstractItemModel::rowsRemoved, &loop, &QEventLoop::quit);
        // Wakes the loop even when no signal comes, so that the limit above is checked. A round
        // begun just under 30 seconds can run 5 more, which makes about 35 seconds the longest
        // wait.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Names a block by the first property that matches, so the order of the checks matters: a heading
// inside a list item reads as "h1", not as "ul1". The quote level goes in front of any kind, as in
// "quote1 ul1 item" for "> - item".
QString describeBlock(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    QString text = block.text();
    // A line break inside a block is stored as U+2028; as a newline it can be written plainly in
    // the expected text.
    text.replace(QChar::LineSeparator, u'\n');
    QString prefix;
    if (const int quote = format.property(QTextFormat::BlockQuoteLevel).toInt(); quote > 0)
        prefix += QStringLiteral("quote%1 ").arg(quote);
    if (format.headingLevel() > 0)
        return prefix + QStringLiteral("h%1 %2").arg(format.headingLevel()).arg(text);
    if (format.hasProperty(QTextFormat::BlockCodeFence))
        return prefix + QStringLiteral("code[%1] %2").arg(format.property(QTextFormat::BlockCodeLanguage).toString(), text);
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        return prefix + QStringLiteral("hr");
    // Items of ordered lists are marked by a property and hold their number in the block's text,
    // as in "ol1 3. ok". Their level is the block's own indent, not that of a QTextList.
    if (format.hasProperty(MarkdownDocumentBuilder::ListItemNumberProperty))
        return prefix + QStringLiteral("ol%1 %2").arg(format.indent()).arg(text);
    // Bullets come from a real QTextList, so their level is read from the list's format and the
    // block's text has no marker in it.
    if (QTextList *list = block.textList()) {
        const char *style = list->format().style() == QTextListFormat::ListDecimal ? "ol" : "ul";
        QString marker;
        if (format.marker() == QTextBlockFormat::MarkerType::Checked)
            marker = QStringLiteral("[x] ");
        else if (format.marker() == QTextBlockFormat::MarkerType::Unchecked)
            marker = QStringLiteral("[ ] ");
        // The marker and the text are filled in together, so a "%4" in either is not taken for a
        // placeholder.
        return prefix + QStringLiteral("%1%2 %3%4").arg(QString::fromLatin1(style)).arg(list->format().indent()).arg(marker, text);
    }
    // Indented but in no list: a later paragraph of a list item, as in "indent1 more".
    if (format.indent() > 0)
        return prefix + QStringLiteral("indent%1 %2").arg(format.indent()).arg(text);
    return prefix + QStringLiteral("p ") + text;
}

// A frame's left margin, when it has one: "+40 ".
QString marginOf(QTextFrame *frame)
{
    // Tables and code frames are placed by their frame's margin instead of a block indent: inside
    // a list item that reads "+40 ", inside a quote "+14 ".
    const qreal margin = frame->frameFormat().leftMargin();
    return margin > 0 ? QStringLiteral("+%1 ").arg(margin) : QString();
}

// One line per block or table of the document; code frames are looked into.
void describeFrame(QTextFrame *frame, QStringList &lines)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        // A table is a QTextFrame too, so it has to be recognised before the branch for other
        // frames, which would list its cells as loose blocks.
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame())) {
            QStringList rows;
            for (int row = 0; row < table->rows(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    // Reads just the first block of a cell. Line breaks in a cell must therefore
                    // be line separators within that block: "a<br>b" reads "a\nb", while a second
                    // block would be missing from the line.
                    cells.append(cell.firstCursorPosition().block().text().replace(QChar::LineSeparator, u'\n'));
                }
                rows.append(cells.join(u'|'));
            }
            // Cells are joined by "|" and rows by "/", header first, so a table of two columns and
            // three rows reads "table a|b/1|2/3|4".
            lines.append(marginOf(table) + QStringLiteral("table ") + rows.join(u'/'));
        } else if (it.currentFrame()) {
            // The inner lines are gathered apart so that each gets this frame's margin in front;
            // for frames within frames the margins line up from the outermost in.
            QStringList inner;
            describeFrame(it.currentFrame(), inner);
            for (const QString &line : inner)
                lines.append(marginOf(it.currentFrame()) + line);
        } else if (it.currentBlock().isValid()) {
            const QTextBlock block = it.currentBlock();
            // An empty block is still listed when it shows something: a bullet, a rule, or the
            // background of a fence that was just opened.
            if (block.text().isEmpty() && !block.textList() && !block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)
                && !block.blockFormat().hasProperty(QTextFormat::BlockCodeFence))
                continue; // the empty block a table leaves behind
            lines.append(describeBlock(block));
        }
    }
}

QStringList describe(const QTextDocument &document)
{
    QStringList lines;
    describeFrame(document.rootFrame(), lines);
    return lines;
}

// Gives the format of the first character of the word's first occurrence. A word that is not found
// gives an empty format, which looks just like plain text, so a caller for whom that matters has
// to check first.
QTextCharFormat formatOf(const QTextDocument &document, const QString &word)
{
    const QTextCursor found = document.find(word);
    if (found.isNull())
        return {};
    QTextCursor inside(found);
    // charFormat() describes the character before the cursor. At the start of the word that would
    // be the character in front of it, so the cursor goes one further.
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
}

// Each shown block with what places it: indent, spacing, list style and marker, quote bars.
QStringList describeLayout(const QTextDocument &document)
{
    QStringList lines;
    // Walks through the blocks in document order, those inside tables and code frames included,
    // without naming the frames. describe() tells the frames apart, this function compares
    // positions and spacing.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (block.text().isEmpty() && !block.textList() && !format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            continue;
        // Blocks outside a list report a default list format, so every line has the same fields.
        const QTextListFormat list = block.textList() ? block.textList()->format() : QTextListFormat();
        QStringList edges;
        for (const QVariant &edge : format.property(MarkdownDocumentBuilder::QuoteEdgesProperty).toList())
            edges.append(edge.toString());
        lines.append(QStringLiteral("%1 | indent %2 list %3/%4 margins %5/%6 text %7 quote %8")
                         .arg(describeBlock(block))
                         .arg(format.indent())
                         .arg(int(list.style()))
                         .arg(list.indent())
                         .arg(format.topMargin())
                         .arg(format.bottomMargin())
                         .arg(format.textIndent())
                         .arg(edges.join(u',')));
    }
    return lines;
}

// A piece rendered on its own, as its view renders it.
void renderPiece(QTextDocument &document, const MarkdownDocumentBuilder::Piece &piece)
{
    // A list slice is rendered from a text derived from its source and its place in the list, not
    // from the source as it stands. The same text has to go to parse and to render, since the
    // parse belongs to it.
    const QString text = MarkdownDocumentBuilder::listSliceText(piece.source, piece.list);
    // A new builder carries nothing over from an earlier piece. What a piece cannot tell from its
    // own text comes in through joins, for its neighbours, and list, for its place in a cut list.
    MarkdownDocumentBuilder().render(document, text, MarkdownDocumentBuilder::parse(text), lightHighlighter, piece.joins, piece.list);
}

// The layout of a text's pieces, each rendered on its own.
QStringList describePieces(const QList<MarkdownDocumentBuilder::Piece> &pieces)
{
    QStringList lines;
    for (const MarkdownDocumentBuilder::Piece &piece : pieces) {
        QTextDocument document;
        renderPiece(document, piece);
        lines += describeLayout(document);
    }
    return lines;
}

// A document's height in its view: with the space its last block asks for below it, which the
// view adds.
qreal stackedHeight(QTextDocument &document)
{
    // The document margin is space at the top and bottom of every document. Left in, ten pieces
    // would count it ten times and the whole text once, and the heights could never match.
    document.setDocumentMargin(0);
    // Both sides of a comparison need the same width, because the height depends on where lines
    // wrap.
    document.setTextWidth(500);
    return document.size().height() + document.lastBlock().blockFormat().bottomMargin();
}

// The height of a text's pieces, each rendered on its own, stacked as their views stack.
qreal stackedHeight(const QList<MarkdownDocumentBuilder::Piece> &pieces)
{
    qreal height = 0;
    for (const MarkdownDocumentBuilder::Piece &piece : pieces) {
        QTextDocument document;
        renderPiece(document, piece);
        height += stackedHeight(document);
    }
    return height;
}

// The pieces join up to the text, and their views show what the whole text's view shows: block by
// block, and stacked as tall.
void showsAsTheWholeText(const QList<MarkdownDocumentBuilder::Piece> &pieces, const QString &markdown)
{
    QString sources;
    for (const MarkdownDocumentBuilder::Piece &piece : pieces)
        sources += piece.source;
    // Checked first, since the layouts mean little if text is lost or doubled. A failing QCOMPARE
    // returns from this helper and not from the test that called it, so callers use it as their
    // last step.
    QCOMPARE(sources, markdown);
    QTextDocument whole;
    MarkdownDocumentBuilder::build(whole, markdown, lightHighlighter);
    QCOMPARE(describePieces(pieces), describeLayout(whole));
    // The pieces' height is a sum of fractional heights that need not match the whole to the last
    // digit, so whole pixels are compared.
    QCOMPARE(qRound(stackedHeight(pieces)), qRound(stackedHeight(whole)));
}

// A list nested `depth` levels deep, one item a level, bullets and numbers taking turns.
QString deepList(int depth)
{
    // Three spaces a level suit both markers. Text after "1. " starts three columns in and text
    // after "- " two, so the next marker is at most one column too far, well below the four that
    // would make it code. deepList(2) gives "- a" and below it "   1. a".
    QString text;
    for (int level = 0; level < depth; ++level)
        text += QString(level * 3, u' ') + (level % 2 ? QStringLiteral("1. a\n") : QStringLiteral("- a\n"));
    return text;
}

} // namespace

// The tests share lightHighlighter and Qt's global thread pool; documents, builders and block
// lists are made anew in each of them.
class MarkdownDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void buildsBlocks_data();
    void buildsBlocks();
    void formatsInlines_data();
    void formatsInlines();
    void colourCodeThroughTheHighlighter();
    void headingSizes();
    void rebuildReplacesTheContent();
    void deepNestingStaysInView_data();
    void deepNestingStaysInView();
    void streamedRenderEqualsOneShot_data();
    void streamedRenderEqualsOneShot();
    void growingListIsWrittenFromItsLastItem();
    void streamedBlocksChangeOnlyAtTheEnd();
    void referencesResolveInStreamedPieces_data();
    void referencesResolveInStreamedPieces();
    void quotesAreMuted();
    void streamedSplitEqualsWholeSplit_data();
    void streamedSplitEqualsWholeSplit();
    void flushedTextOutlivesOlderSplits();
    void newBlockViewsComeOneAFrame();
    void longBlocksStreamInSlices_data();
    void longBlocksStreamInSlices();
    void longListSlicesRenderAsTheWholeList_data();
    void longListSlicesRenderAsTheWholeList();
    void growingListKeepsItsFinishedSlices();
    void finishedWorkIsShownBeforeTheNext();
    void longQuoteSlicesRenderAsTheWholeQuote_data();
    void longQuoteSlicesRenderAsTheWholeQuote();
    void quoteBarsRunOnIntoTheNextSlice();
};

// The expected lines use the notation of describe(): kind and level, then the text, with quote
// level and frame margin in front.
void MarkdownDocumentTest::buildsBlocks_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("blocks");

    QTest::newRow("empty") << "" << QStringList();
    // A single line break in a paragraph becomes a space; with two spaces before it, as in the
    // hard break case, it stays a line break within the block.
    QTest::newRow("paragraphs") << "One\ntwo\n\nThree" << QStringList{"p One two", "p Three"};
    QTest::newRow("headings") << "# Title\n## Sub\n###### Six" << QStringList{"h1 Title", "h2 Sub", "h6 Six"};
    QTest::newRow("hard break") << "a  \nb" << QStringList{"p a\nb"};
    QTest::newRow("bullet list") << "- a\n- b" << QStringList{"ul1 a", "ul1 b"};
    QTest::newRow("ordered list") << "1. one\n2. two" << QStringList{"ol1 1. one", "ol1 2. two"};
    QTest::newRow("nested list") << "- a\n  - b\n- c" << QStringList{"ul1 a", "ul2 b", "ul1 c"};
    QTest::newRow("item with two paragraphs") << "- a\n\n  more\n- b" << QStringList{"ul1 a", "indent1 more", "ul1 b"};
    QTest::newRow("empty item") << "- \n- b" << QStringList{"ul1 ", "ul1 b"};
    QTest::newRow("task list") << "- [ ] todo\n- [x] done" << QStringList{"ul1 [ ] todo", "ul1 [x] done"};
    QTest::newRow("block quote") << "> quoted\n>\n> > deeper" << QStringList{"quote1 p quoted", "quote2 p deeper"};
    QTest::newRow("list in quote") << "> - item" << QStringList{"quote1 ul1 item"};
    QTest::newRow("thematic break") << "above\n\n---\n\nbelow" << QStringList{"p above", "hr", "p below"};
    QTest::newRow("fenced code") << "```swift\nlet a = 1\nprint(a)\n```" << QStringList{"code[swift] let a = 1\nprint(a)"};
    QTest::newRow("fence without language") << "```\nx\n```" << QStringList{"code[] x"};
    QTest::newRow("indented code") << "    code\n" << QStringList{"code[] code"};
    // An unclosed fence runs to the end of the text, so code looks like code while it is still
    // arriving. A bare fence already gives an empty code block.
    QTest::newRow("half-written fence while streaming") << "Text\n\n```py\ndef f():\n    ret"
                                                     << QStringList{"p Text", "code[py] def f():\n    ret"};
    QTest::newRow("fence just opened") << "```" << QStringList{"code[] "};
    QTest::newRow("code in a list item") << "- run:\n\n  ```\n  go\n  ```\n- next" << QStringList{"ul1 run:", "+40 code[] go", "ul1 next"};
    // The item keeps an empty block of its own in front of the code, as otherwise its bullet would
    // have no place.
    QTest::newRow("code first in an item") << "- ```\n  go\n  ```" << QStringList{"ul1 ", "+40 code[] go"};
    QTest::newRow("table") << "| a | b |\n|---|--:|\n| 1 | 2 |\n| 3 | 4 |" << QStringList{"table a|b/1|2/3|4"};
    QTest::newRow("table between paragraphs") << "x\n\n| h |\n|---|\n| v |\n\ny" << QStringList{"p x", "table h/v", "p y"};
    // Raw HTML is shown as it was written. The br tag in a table cell, further down, is different
    // and becomes a line break.
    QTest::newRow("html block is shown as text") << "<div>\n*hi*\n</div>" << QStringList{"p <div>\n*hi*\n</div>"};
    QTest::newRow("tag filter keeps a script as text") << "<script>alert(1)</script>" << QStringList{"p <script>alert(1)</script>"};
    QTest::newRow("inline html is text") << "a <b>b</b> <textarea>" << QStringList{"p a <b>b</b> <textarea>"};
    QTest::newRow("ordered list start") << "3. ok\n4. next" << QStringList{"ol1 3. ok", "ol1 4. next"};
    // The code sits between the items as a frame of its own, and still the numbers go on from 1 to
    // 2 and 3.
    QTest::newRow("numbered steps around code")
        << "1. Install:\n\n   ```\n   make\n   ```\n2. Run:\n3. Done." << QStringList{"ol1 1. Install:", "+40 code[] make", "ol1 2. Run:", "ol1 3. Done."};
    // Without indentation the fence ends the list. The step after it opens a second list, which
    // starts at its written number 2.
    QTest::newRow("steps split by unindented code")
        << "1. Install:\n```\nmake\n```\n2. Run:" << QStringList{"ol1 1. Install:", "code[] make", "ol1 2. Run:"};
    QTest::newRow("parenthesis delimiter") << "7) seven" << QStringList{"ol1 7) seven"};
    QTest::newRow("ordered in bullets") << "- a\n\n  2. b\n  3. c" << QStringList{"ul1 a", "ol2 2. b", "ol2 3. c"};
    // Without a description an image shows its address, so that something is there to see; with
    // one it shows the description.
    QTest::newRow("image without description") << "see ![](/logo.png)" << QStringList{"p see /logo.png"};
    QTest::newRow("image with description") << "![logo](/logo.png)" << QStringList{"p logo"};
    // QTextCursor::insertText starts a new block at a newline, so one that comes from an entity
    // has to go in as a line separator. Otherwise this paragraph would fall apart into two, and
    // the same goes for the heading, the item and the cell in the cases below.
    QTest::newRow("newline entity") << "a&#10;b" << QStringList{"p a\nb"};
    QTest::newRow("paragraph separator") << QString::fromUtf8("# a\u2029b") << QStringList{"h1 a\nb"};
    QTest::newRow("newline in inline html") << "a <span\nid=x> b" << QStringList{"p a <span\nid=x> b"};
    QTest::newRow("newline entity in an item") << "- a&#13;b" << QStringList{"ul1 a\nb"};
    QTest::newRow("newline entity in a cell") << "| h |\n|---|\n| a&#10;b |" << QStringList{"table h/a\nb"};
    QTest::newRow("line break tags in cells")
        << "| a<br>b | c<BR/>d |\n|---|---|\n| e<br />f | <b>g</b> |" << QStringList{"table a\nb|c\nd/e\nf|<b>g</b>"};
    // Outside a table the tag stays text, like other HTML.
    QTest::newRow("line break tag outside a table") << "a<br>b" << QStringList{"p a<br>b"};
    QTest::newRow("table in a list item") << "- item\n\n  | h |\n  |---|\n  | v |" << QStringList{"ul1 item", "+40 table h/v"};
    QTest::newRow("table first in an item") << "1. | h |\n   |---|\n   | v |" << QStringList{"ol1 1. ", "+40 table h/v"};
    QTest::newRow("code in a quote") << "> ```\n> x\n> ```" << QStringList{"+14 quote1 code[] x"};
    // The definition gives no block, and its reference shows just the label.
    QTest::newRow("reference definition in a quote") << "> [r]: /u\n>\n> [r]" << QStringList{"quote1 p r"};
}

void MarkdownDocumentTest::buildsBlocks()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, blocks);
    QTextDocument document;
    MarkdownDocumentBuilder::build(document, markdown, lightHighlighter);
    QCOMPARE(describe(document), blocks);
}

// Each case names a word to look at; its first character has to carry the expected formats.
void MarkdownDocumentTest::formatsInlines_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("struckOut");
    QTest::addColumn<bool>("monospace");
    QTest::addColumn<QString>("link");

    QTest::newRow("plain") << "just text" << "text" << false << false << false << false << "";
    QTest::newRow("emphasis") << "an *em* word" << "em" << false << true << false << false << "";
    QTest::newRow("strong") << "a **strong** word" << "strong" << true << false << false << false << "";
    QTest::newRow("nested") << "***both***" << "both" << true << true << false << false << "";
    QTest::newRow("strikethrough") << "~~gone~~" << "gone" << false << false << true << false << "";
    QTest::newRow("inline code") << "call `run()` now" << "run()" << false << false << false << true << "";
    QTest::newRow("link") << "[site](https://example.org/a)" << "site" << false << false << false << false
                          << "https://example.org/a";
    QTest::newRow("autolink") << "see www.example.org today" << "example" << false << false << false << false
                              << "http://www.example.org";
    QTest::newRow("bare url autolink") << "at https://example.com/x." << "example" << false << false << false << false
                                       << "https://example.com/x";
    QTest::newRow("strong link") << "**[b](https://b.example)**" << "b" << true << false << false << false
                                 << "https://b.example";
    QTest::newRow("image without description") << "![](/logo.png)" << "logo" << false << false << false << false << "/logo.png";
    // Header cells are bold without any markup, body cells are not.
    QTest::newRow("header cell") << "| head |\n|---|\n| body |" << "head" << true << false << false << false << "";
    QTest::newRow("body cell") << "| head |\n|---|\n| body |" << "body" << false << false << false << false << "";
}

void MarkdownDocumentTest::formatsInlines()
{
    QFETCH(QString, markdown);
    QFETCH(QString, word);
    QTextDocument document;
    MarkdownDocumentBuilder::build(document, markdown, lightHighlighter);
    // Without this check a missing word would pass the plain case, because formatOf returns an
    // empty format for it.
    QVERIFY2(!document.find(word).isNull(), qPrintable(document.toPlainText()));
    const QTextCharFormat format = formatOf(document, word);
    QTEST(format.fontWeight() >= QFont::Bold, "bold");
    QTEST(format.fontItalic(), "italic");
    QTEST(format.fontStrikeOut(), "struckOut");
    QTEST(format.fontFixedPitch(), "monospace");
    QTEST(format.anchorHref(), "link");
    // A format must be an anchor exactly when it has a target, so no text acts as a link that
    // leads nowhere.
    QCOMPARE(format.isAnchor(), !format.anchorHref().isEmpty());
}

void MarkdownDocumentTest::colourCodeThroughTheHighlighter()
{
    const QString markdown = QStringLiteral("```c\nreturn x;\n```");
    // With two themes a colour that is fixed instead of taken from the theme cannot pass both
    // rounds.
    for (const CodeTheme &theme : {CodeTheme::lightPreset(), CodeTheme::darkPreset()}) {
        QTextDocument document;
        MarkdownDocumentBuilder::build(document, markdown, CodeBlockHighlighter(TextOutputFormat(theme)));
        QCOMPARE(formatOf(document, QStringLiteral("return")).foreground().color(), theme.tokenColors.at(TokenKind::Keyword));
        QCOMPARE(formatOf(document, QStringLiteral("x;")).foreground().color(), theme.plainTextColor);
        // Blank characters get no colour. The match begins at the space between the two words, and
        // one position on, charFormat() describes that space.
        QTextCursor space = document.find(QStringLiteral(" x"));
        space.setPosition(space.selectionStart() + 1);
        QVERIFY(!space.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    }
}

void MarkdownDocumentTest::headingSizes()
{
    QTextDocument document;
    MarkdownDocumentBuilder::build(document, QStringLiteral("# Big\n\nbody"), lightHighlighter);
    // A heading carries its size on its characters, while body text leaves it to the document's
    // default font.
    QCOMPARE(formatOf(document, QStringLiteral("Big")).property(QTextFormat::FontPixelSize).toInt(),
             MarkdownDocumentBuilder::headingPixelSize(1));
    QCOMPARE(document.defaultFont().pixelSize(), MarkdownDocumentBuilder::baseFontPixelSize);
    QVERIFY(MarkdownDocumentBuilder::headingPixelSize(1) > MarkdownDocumentBuilder::headingPixelSize(3));
}

void MarkdownDocumentTest::rebuildReplacesTheContent()
{
    QTextDocument document;
    // A list and a table leave more than text behind, namely list objects and frames, all of which
    // the second build has to clear.
    MarkdownDocumentBuilder::build(document, QStringLiteral("- a\n- b\n\n| x |\n|---|\n| y |"), lightHighlighter);
    MarkdownDocumentBuilder::build(document, QStringLiteral("only"), lightHighlighter);
    QCOMPARE(describe(document), QStringList{"p only"});
    // describe() skips empty blocks, so the plain text is compared as well: a block left over
    // would show as an extra line break.
    QCOMPARE(document.toPlainText(), QStringLiteral("only"));
}

void MarkdownDocumentTest::deepNestingStaysInView_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("text");

    QTest::newRow("quotes") << QStringLiteral("> ").repeated(30000) + "deep" << "deep";
    // The two kinds of emphasis take turns, which makes 40,000 levels; once their markers are gone
    // the letters and spaces remain.
    QTest::newRow("emphasis and strong") << QStringLiteral("*a **a ").repeated(20000) + "b" + QStringLiteral(" a** a*").repeated(20000)
                                         << QStringLiteral("a a ").repeated(20000) + "b" + QStringLiteral(" a a").repeated(20000);
    QTest::newRow("lists") << QStringLiteral("- ").repeated(100000) + "leaf" << "leaf";
    // The 50,000 markers are two columns wide each, so the first "a" starts at column 100,000. The
    // spaces on the second line bring its item to that column, inside the innermost one.
    QTest::newRow("lists on lines of their own") << QStringLiteral("- ").repeated(50000) + "a\n" + QString(100000, u' ') + "- leaf" << "a\nleaf";
    // The outer items hold nothing but the next quote, and the one number that shows is that of
    // the innermost item.
    QTest::newRow("ordered lists in quotes") << QStringLiteral("> 1. ").repeated(5000) + "x" << "1. x";
    // A link cannot contain another link, so the innermost "[a](b)" becomes one and the other
    // 19,999 pairs of brackets stay text.
    QTest::newRow("links") << QStringLiteral("[a").repeated(20000) + QStringLiteral("](b)").repeated(20000)
                           << QStringLiteral("[a").repeated(19999) + "a" + QStringLiteral("](b)").repeated(19999);
}

// Any nesting renders (the walk needs no stack per level), with its text inside the card.
void MarkdownDocumentTest::deepNestingStaysInView()
{
    QFETCH(QString, markdown);
    QFETCH(QString, text);
    QTextDocument document;
    MarkdownDocumentBuilder::build(document, markdown, lightHighlighter);
    QString shown = document.toPlainText();
    // Zero-width spaces show nothing and the expected text has none, so they are taken out before
    // the comparison.
    shown.remove(QChar(0x200B));
    QCOMPARE(shown.trimmed(), text);
    // Streamed, it is cut into pieces and they render without recursion too.
    QVERIFY(!describePieces(MarkdownDocumentBuilder::streamingPieces(markdown)).isEmpty());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // A bullet's indent is kept in its list's format, any other block's in the block itself.
        const int listIndent = block.textList() ? block.textList()->format().indent() : format.indent();
        // Margin and indent together may not pass 300 pixels however deep the nesting goes. At 40
        // pixels a level, seven levels make 280 and pass, and an eighth would make 320.
        QVERIFY2(format.leftMargin() + listIndent * document.indentWidth() <= 300,
                 qPrintable(QStringLiteral("indented %1 px").arg(format.leftMargin() + listIndent * document.indentWidth())));
    }
}

// The texts are chosen so that later characters change what earlier ones mean, which a builder
// that keeps its finished blocks could miss.
void MarkdownDocumentTest::streamedRenderEqualsOneShot_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::newRow("mixed") << "# Title\n\nSome *text* and `code`.\n\n```c\nint x = 1;\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                              "- one\n- two\n  - three\n\n> quote\n> more\n\n---\n\nend";
    // "Heading" is a paragraph until the first "=" below it arrives and turns it into a heading.
    // Further down, "---" does the same to two lines at once.
    QTest::newRow("setext heading") << "Heading\n=======\n\npara\nline\n---\n";
    // The blank line before the third item makes the whole list loose, so items already written
    // change their spacing.
    QTest::newRow("list turns loose") << "- a\n- b\n\n- c\n\nafter";
    QTest::newRow("lazy quote") << "> a\nb\n\nc";
    // The table's first row is the end of the paragraph "x" until the delimiter row comes; then
    // the paragraph has to give it up again.
    QTest::newRow("table after text") << "x\n| h |\n|---|\n| v |\n";
    // The link's target comes after the text that uses it, so a finished paragraph has to turn
    // into a link later.
    QTest::newRow("reference definition") << "[a][r] here\n\n[r]: https://example.org\n";
    QTest::newRow("table made of a paragraph's last lines")
        << QString::fromUtf8("# Title\n\n\xd3" "ext*, `c *t*\n| a b |\n|---|--:|\n| 1 uote\n\v---\n<b>h\n\n```c\n\n");
    QTest::newRow("carriage returns end lines") << QString::fromUtf8("\r\0Ti\r\n\r\n# h\rpara\r\r- a", 17);
    QTest::newRow("tasks and code in items") << "- [ ] a\n- [x] b\n\n  ```\n  x\n  ```\n1. n";
    QTest::newRow("nested lists of both kinds")
        << "1. one\n   - a\n     - b\n       3) c\n       4) d\n   - e\n2. two\n   * [ ] f\n   * [x] g\n     ```\n     code\n     ```\n"
           "   | t |\n   |---|\n   | v |\n3. three\n\n   loose now\n4.\n5. five\n   ---\n   # head\n   <div>x</div>\n\nafter";
    QTest::newRow("quotes around lists") << "> - a\n>   > b\n>   > c\n> - d\n>\n> > > e\n> f\n\n> g\n>\n>     code\n> h";
    QTest::newRow("deep list") << deepList(40);
    // A rule below an item's text makes a heading of that text, so the item's last block changes
    // its kind.
    QTest::newRow("item becomes a heading") << "- a\n  b\n  ---\n- c\n  ===\n- ";
}

void MarkdownDocumentTest::streamedRenderEqualsOneShot()
{
    QFETCH(QString, markdown);
    QTextDocument streamed;
    MarkdownDocumentBuilder builder;
    // Grows by one character at a time, so that the builder passes through every unfinished state
    // of the text. It keeps its state from call to call, while each comparison document is built
    // from nothing.
    for (qsizetype length = 1; length <= markdown.size(); ++length) {
        const QString text = markdown.left(length);
        builder.render(streamed, text, lightHighlighter);
        QTextDocument oneShot;
        MarkdownDocumentBuilder::build(oneShot, text, lightHighlighter);
        // Reports the length at which the two part ways, which says more than two long HTML
        // strings.
        QVERIFY2(streamed.toHtml() == oneShot.toHtml(), qPrintable(QStringLiteral("differs after %1 characters").arg(length)));
    }
    // In two steps, as a reply that arrives in larger pieces.
    QTextDocument twoSteps;
    MarkdownDocumentBuilder steps;
    steps.render(twoSteps, markdown.left(markdown.size() / 2), lightHighlighter);
    steps.render(twoSteps, markdown, lightHighlighter);
    // The loop above ended with the whole text equal to a fresh build, so comparing with its
    // document is enough.
    QCOMPARE(twoSteps.toHtml(), streamed.toHtml());
}

// A list that grows by an item is written again from its last item on, not from its start:
// the document changes only after the items before.
void MarkdownDocumentTest::growingListIsWrittenFromItsLastItem()
{
    const QString list = deepList(30);
    QTextDocument streamed;
    MarkdownDocumentBuilder builder;
    builder.render(streamed, list, lightHighlighter);
    streamed.documentLayout(); // a document reports changes once it has a layout
    // Holds the lowest position of any change; -1 means that none was reported.
    int changedFrom = -1;
    connect(&streamed, &QTextDocument::contentsChange, this,
            [&](int from, int, int) { changedFrom = changedFrom < 0 ? from : std::min(changedFrom, from); });
    const int before = streamed.characterCount();
    // The list has levels 0 to 29, so 90 spaces put the new item one level below the last, and
    // just that last item changes.
    const QString grown = list + QString(30 * 3, u' ') + "- b\n";
    builder.render(streamed, grown, lightHighlighter);
    QTextDocument oneShot;
    MarkdownDocumentBuilder::build(oneShot, grown, lightHighlighter);
    QCOMPARE(streamed.toHtml(), oneShot.toHtml());
    // Ten characters of room cover the end of the last item. If no change is reported, -1 fails
    // the check too.
    QVERIFY2(changedFrom >= before - 10, qPrintable(QStringLiteral("changed from %1 of %2").arg(changedFrom).arg(before)));
}

void MarkdownDocumentTest::streamedBlocksChangeOnlyAtTheEnd()
{
    MarkdownBlockList blocks;
    // The spies are connected before the first text, so they see every change from the empty list
    // on.
    QSignalSpy changed(&blocks, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&blocks, &QAbstractItemModel::rowsInserted);
    const QString text = QStringLiteral("# T\n\npara\n\n```\ncode\n```\n\n- a\n- b");
    for (qsizetype length = 1; length <= text.size(); ++length) {
        blocks.setMarkdown(text.left(length));
        // Applies the text within the call, so that each step can be checked without waiting for
        // the worker or a frame.
        blocks.flush();
        // The rows always join up to the text so far: nothing is lost or doubled when a block is
        // split off.
        QCOMPARE(blocks.sources().join(QString()), text.left(length));
        for (const QList<QVariant> &change : changed) // only the last block, or the one before a new one
            QVERIFY(change.at(0).toModelIndex().row() >= blocks.rowCount() - 2);
        changed.clear();
    }
    QCOMPARE(blocks.rowCount(), 4);
    QVERIFY(inserted.size() >= 4);
    // The blank line after a block belongs to that block's source, which is why the sources can be
    // joined without anything in between.
    QCOMPARE(blocks.data(blocks.index(2), MarkdownBlockList::SourceRole).toString(), QStringLiteral("```\ncode\n```\n\n"));
    // Line ends stay as they came: two single returns end the first block and two CRLF pairs the
    // second.
    blocks.setMarkdown(QStringLiteral("a\r\rb\r\n\r\nc"));
    blocks.flush();
    QCOMPARE(blocks.sources(), (QStringList{"a\r\r", "b\r\n\r\n", "c"}));

    // A long text set at once is split on the worker and comes in over several frames, in order,
    // and completely.
    MarkdownBlockList shownAtOnce;
    QSignalSpy more(&shownAtOnce, &QAbstractItemModel::rowsInserted);
    const QString longText = QStringLiteral("A paragraph of some length, long enough to count.\n\n").repeated(400);
    shownAtOnce.setMarkdown(longText);
    QVERIFY(more.wait());
    QVERIFY(shownAtOnce.rowCount() > 0);
    // After the first insertion there must be some rows but not yet all 400, which shows that they
    // are spread over frames.
    QVERIFY(shownAtOnce.rowCount() < 400);
    QVERIFY(longText.startsWith(shownAtOnce.sources().join(QString())));
    // Clearing the spy and waiting again shows that a second batch comes by itself; flush then
    // brings in the rest.
    more.clear();
    QVERIFY(more.wait());
    shownAtOnce.flush();
    QCOMPARE(shownAtOnce.rowCount(), 400);
    QCOMPARE(shownAtOnce.sources().join(QString()), longText);
}

void MarkdownDocumentTest::streamedSplitEqualsWholeSplit_data()
{
    QTest::addColumn<QString>("markdown");

    // Numbered rows differ from one another, so a row that is lost, doubled or out of place cannot
    // go unnoticed.
    QString table = QStringLiteral("| Name | Value |\n|---|--:|\n");
    for (int row = 0; row < 400; ++row)
        table += QStringLiteral("| item %1 | ~~%2~~ |\n").arg(row).arg(row * 7);
    QString code = QStringLiteral("```cpp\n");
    // Each line holds a "|" that must not be taken for a table cell while the fence is open.
    for (int line = 0; line < 600; ++line)
        code += QStringLiteral("total += values[%1]; // | not a cell\n").arg(line);
    const QString mixed = QStringLiteral("# Title\n\nSome *prose* with https://example.org and ~~gone~~.\n\n"
                                         "- a\n- [x] b\n  - c\n\n> quoted\n> > deeper\n\n1. one\n2. two\n\n"
                                         "```\nfenced\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n");
    QTest::newRow("table") << "before\n\n" + table + "\nafter\n";
    QTest::newRow("code fence") << code + "```\n\nafter\n";
    QTest::newRow("mixed blocks") << mixed.repeated(60);
    QTest::newRow("link reference definitions")
        << QStringLiteral("[r] and [s]\n\n[r]: /u\n\n> [s]: /v \"Title\"\n\n- [r]\n\n").repeated(300);
    QTest::newRow("paragraph") << QStringLiteral("Sentence number eleven goes on a while. ").repeated(600);
    QString deepList;
    for (int level = 0; level < 400; ++level)
        deepList += QString(level * 2, u' ') + QStringLiteral("* a\n");
    QTest::newRow("deep list") << deepList;
    // The blank line near the end makes the list loose after 300 items have already been streamed
    // as tight ones.
    QTest::newRow("list turning loose") << QStringLiteral("1. item\n   - inner\n").repeated(300) + "\n1. loose now\n";
    QTest::newRow("long quote") << QStringLiteral("> quoted paragraph with a few words\n>\n> > nested\n>\n").repeated(150) + "after\n";
}

// A long reply streamed in pieces, split on the worker while it grows, ends with the rows that a
// split of the whole text gives.
void MarkdownDocumentTest::streamedSplitEqualsWholeSplit()
{
    QFETCH(QString, markdown);
    MarkdownBlockList blocks;
    constexpr int steps = 97;
    for (int step = 1; step <= steps; ++step) {
        // The length grows in 97 nearly equal steps, and the last one, size * 97 / 97, is the
        // whole text.
        blocks.setMarkdown(markdown.left(markdown.size() * step / steps));
        // Events are handled at every seventh step only, so a finished split often meets a list
        // that has been given newer text since.
        if (step % 7 == 0)
            QCoreApplication::processEvents();
    }
    const QList<MarkdownDocumentBuilder::Piece> pieces = MarkdownDocumentBuilder::streamingPieces(markdown);
    QVERIFY(settlesOn(blocks, pieces));
    // The views read where a list's slice sits in its list.
    const QModelIndex last = blocks.index(blocks.rowCount() - 1);
    // settlesOn compares pieces(), whereas views read through data(), so the role is checked on
    // its own.
    QCOMPARE(blocks.data(last, MarkdownBlockList::ListContextRole).value<MarkdownDocumentBuilder::ListContext>(), pieces.last().list);
}

// A split still running on the worker when the text is applied at once is older than it and is
// dropped; the text after it is split in turn.
void MarkdownDocumentTest::flushedTextOutlivesOlderSplits()
{
    MarkdownBlockList blocks;
    // Starts a split of a long text, which is not waited for.
    blocks.setMarkdown(QStringLiteral("An older reply that is long enough.\n\n").repeated(2000));
    const QString newer = QStringLiteral("# Newer\n\n") + QStringLiteral("- item\n").repeated(2000);
    blocks.setMarkdown(newer);
    // The newer text must be there when flush returns, whatever the worker is still doing.
    blocks.flush();
    QCOMPARE(blocks.sources().join(QString()), newer);
    bool showedOlder = false;
    // Looks at the rows on every change instead of at the end, because an older split shown for a
    // moment would be gone again by then.
    const auto checkShown = [&] { showedOlder = showedOlder || blocks.sources().join(QString()).startsWith(QStringLiteral("An older")); };
    connect(&blocks, &QAbstractItemModel::dataChanged, this, checkShown);
    connect(&blocks, &QAbstractItemModel::rowsRemoved, this, checkShown);
    // One more text after the flush: its split must start from the flushed rows and still arrive.
    blocks.setMarkdown(newer + "\nend\n");
    QVERIFY(settlesOn(blocks, MarkdownDocumentBuilder::streamingPieces(newer + "\nend\n")));
    QVERIFY(!showedOlder);
}

// New views come one a frame, in order, and not in the frame that changes a view before them: each
// costs a few ms to create, and together with a render they made a frame too long.
void MarkdownDocumentTest::newBlockViewsComeOneAFrame()
{
    MarkdownBlockList blocks;
    blocks.setMarkdown(QStringLiteral("a"));
    // Leaves one row in place before the signals are connected, so the rows inserted below count
    // from 1.
    blocks.flush();
    bool changedThisFrame = false;
    QList<int> insertedRows;
    connect(&blocks, &QAbstractItemModel::dataChanged, this, [&] {
        changedThisFrame = true;
        // The flag falls when the event loop gets to run again, so a row inserted in the same go
        // as the change still finds it set.
        QTimer::singleShot(0, this, [&] { changedThisFrame = false; });
    });
    connect(&blocks, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        // A failed check in here leaves just the lambda, but the test still counts as failed.
        QVERIFY(!changedThisFrame);
        // One row for each signal, so one new view at a time.
        QCOMPARE(last, first);
        insertedRows.append(first);
    });
    // "a" grows into "a b", which changes row 0, and the heading, the code, the list and the last
    // paragraph are the four new rows.
    const QString markdown = QStringLiteral("a b\n\n# c\n\n```\nd\n```\n\n- e\n\nf\n");
    blocks.setMarkdown(markdown);
    QVERIFY(settlesOn(blocks, MarkdownDocumentBuilder::streamingPieces(markdown)));
    QCOMPARE(insertedRows, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(blocks.sources().join(QString()), markdown);
}

void MarkdownDocumentTest::referencesResolveInStreamedPieces_data()
{
    QTest::addColumn<QString>("markdown");

    QTest::newRow("definition after the use") << "[r]\n\n[r]: /u\n";
    QTest::newRow("in a quote") << "[r]\n\n> [r]: /u\n";
    QTest::newRow("in a nested quote") << "[r]\n\n> > [r]: /u\n";
    QTest::newRow("in a list") << "[r]\n\n- [r]: /u\n";
    QTest::newRow("in an ordered list in a quote") << "[r]\n\n> 1. [r]: /u\n";
    QTest::newRow("with a title") << "[r]\n\n[r]: /u \"Title\"\n";
    // Labels match without regard to case, so [R] finds [r].
    QTest::newRow("other case, full reference") << "[text][R]\n\n[r]: /u\n";
    // When a label is defined twice, the first definition holds.
    QTest::newRow("first definition counts") << "[r]\n\n[r]: /u\n\n[r]: /other\n";
    // The escaped bracket belongs to the label, so a search for the label's end must not stop at
    // it.
    QTest::newRow("escaped bracket in the label") << "[a\\]b]\n\n[a\\]b]: /u\n";
}

// Each piece is parsed alone, yet its references resolve to definitions anywhere in the reply, and
// the reply still streams as one piece per block.
void MarkdownDocumentTest::referencesResolveInStreamedPieces()
{
    QFETCH(QString, markdown);
    // The paragraph added at the end closes the definition's block and is a piece of its own.
    const QList<MarkdownDocumentBuilder::Piece> pieces = MarkdownDocumentBuilder::streamingPieces(markdown + "\nmore\n");
    QVERIFY(pieces.size() > 1);
    QTextDocument first;
    // Builds from the piece's source and nothing else, so whatever its reference needs has to be
    // in that source.
    MarkdownDocumentBuilder::build(first, pieces.first().source, lightHighlighter);
    QTextCursor link(&first);
    // One character in, charFormat() describes the first letter of the link.
    link.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(link.charFormat().anchorHref(), QStringLiteral("/u"));
    for (const MarkdownDocumentBuilder::Piece &piece : pieces) { // the definitions show nothing
        QTextDocument document;
        MarkdownDocumentBuilder::build(document, piece.source, lightHighlighter);
        // None of the visible texts has a colon but each definition does, so a colon gives away a
        // definition that is shown.
        QVERIFY2(!document.toPlainText().contains(u':'), qPrintable(document.toPlainText()));
    }
}

void MarkdownDocumentTest::quotesAreMuted()
{
    for (const CodeTheme &theme : {CodeTheme::lightPreset(), CodeTheme::darkPreset()}) {
        QTextDocument document;
        MarkdownDocumentBuilder::build(document, QStringLiteral("plain\n\n> quoted\n>\n> # head"), CodeBlockHighlighter(TextOutputFormat(theme)));
        // Plain text sets no colour of its own and leaves it to the view.
        QVERIFY(!formatOf(document, QStringLiteral("plain")).hasProperty(QTextFormat::ForegroundBrush));
        for (const QString &word : {QStringLiteral("quoted"), QStringLiteral("head")}) {
            const QColor muted = formatOf(document, word).foreground().color();
            // Muted text keeps the theme's text colour and is made fainter by its alpha alone.
            // rgb() leaves the alpha out, so that is checked separately.
            QCOMPARE(muted.rgb(), theme.plainTextColor.rgb());
            QVERIFY(muted.alphaF() < 0.8);
        }
    }
}

// The minimum counts all pieces, also the paragraphs around a block. The table's 12 therefore mean
// at least ten slices of its 500 rows, or 50 rows a slice at most on average.
void MarkdownDocumentTest::longBlocksStreamInSlices_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<int>("minimumSlices");

    QString table = QStringLiteral("| Name | Value |\n|---|--:|\n");
    for (int row = 0; row < 500; ++row)
        table += QStringLiteral("| item %1 | %2 |\n").arg(row).arg(row * 7);
    QString code = QStringLiteral("```cpp\n");
    for (int line = 0; line < 2000; ++line)
        code += QStringLiteral("total += values[%1];\n").arg(line);
    QString prose;
    for (int sentence = 0; sentence < 1000; ++sentence)
        prose += QStringLiteral("Sentence number %1 goes on a while. ").arg(sentence);

    QTest::newRow("table") << "before\n\n" + table + "\nafter" << 12;
    QTest::newRow("closed code") << code + "```\n\nafter" << 5;
    QTest::newRow("code still open") << code << 5;
    QTest::newRow("indented code") << QStringLiteral("    x = 1;\n").repeated(3000) << 5;
    // Code slices are shorter than the other blocks' slices.
    QTest::newRow("code of two short slices") << QStringLiteral("```\n") + QStringLiteral("total += values[i];\n").repeated(110) + "```\n" << 2;
    QTest::newRow("paragraph") << prose << 5;
    // Has no space to cut at, so the slices must be able to end inside a word.
    QTest::newRow("one long word") << QString(50000, u'x') << 8;
    QTest::newRow("nested brackets") << QString(20000, u'[') + "a" + QString(20000, u']') << 8;
}

// A long block streams as slices, each rendered on its own, that together show what the whole
// block shows: every row once under one header, every line of code, every word.
void MarkdownDocumentTest::longBlocksStreamInSlices()
{
    QFETCH(QString, markdown);
    QFETCH(int, minimumSlices);
    const QList<MarkdownDocumentBuilder::Piece> pieces = MarkdownDocumentBuilder::streamingPieces(markdown);
    QVERIFY2(pieces.size() >= minimumSlices, qPrintable(QString::number(pieces.size())));

    // Takes out all white space and zero-width spaces, because slices may end their lines
    // elsewhere than the whole block does. What is left must match letter by letter, so a table
    // header repeated in every slice would show up.
    const auto shownText = [](const QTextDocument &document) {
        QString text = document.toPlainText();
        text.remove(QChar(0x200B));
        return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(QString());
    };
    QString slicesText;
    QStringList slicesBlocks;
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const MarkdownDocumentBuilder::Piece &piece = pieces[index];
        // Joins go both ways: a piece joins the next exactly when that one joins back, and the
        // last piece joins nothing after it.
        QCOMPARE(piece.joins.next, index + 1 < pieces.size() && pieces[index + 1].joins.previous);
        QTextDocument document;
        // No list context is given, as none of these texts is a list.
        MarkdownDocumentBuilder().render(document, piece.source, lightHighlighter, piece.joins);
        slicesText += shownText(document);
        slicesBlocks += describe(document);
    }
    QTextDocument whole;
    MarkdownDocumentBuilder::build(whole, markdown, lightHighlighter);
    QCOMPARE(slicesText, shownText(whole));
    // Slices hold their own kind of block: tables stay tables and code stays code.
    const QStringList wholeBlocks = describe(whole);
    // A table slice taken for a paragraph could still show the same words, so the kinds are
    // compared too: tables or code must be in both or in neither.
    for (const QString &kind : {QStringLiteral("table"), QStringLiteral("code")}) {
        const auto ofKind = [&](const QString &line) { return line.startsWith(kind); };
        QCOMPARE(std::any_of(slicesBlocks.begin(), slicesBlocks.end(), ofKind), std::any_of(wholeBlocks.begin(), wholeBlocks.end(), ofKind));
    }
}

void MarkdownDocumentTest::longListSlicesRenderAsTheWholeList_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<bool>("sliced");

    QString deepBullets;
    for (int level = 0; level < 300; ++level)
        deepBullets += QString(level * 2, u' ') + QStringLiteral("* a\n");
    QString ordered;
    // Markdown takes a list's start from its first item, here 3, and counts on from there. The
    // later items all say "1.", so a slice that went by its own text would start again at 1.
    for (int item = 0; item < 150; ++item)
        ordered += QStringLiteral("%1. step %1\n   - detail\n     1) deeper\n     2) more\n").arg(item == 0 ? 3 : 1);
    QString wavy; // down and up again, slices starting at every depth
    for (int round = 0; round < 60; ++round) {
        for (int level = 0; level < 6; ++level)
            wavy += QString(level * 3, u' ') + (level % 2 ? QStringLiteral("7. n\n") : QStringLiteral("- b\n"));
    }
    const QString tight = QStringLiteral("- item with some words in it\n").repeated(200);

    QTest::newRow("deep bullets") << deepBullets << true;
    QTest::newRow("ordered with start numbers") << ordered << true;
    QTest::newRow("down and up") << wavy << true;
    QTest::newRow("loose") << QStringLiteral("1. loose item\n\n").repeated(300) + "after" << true;
    // The blank line comes after 200 tight items and makes the whole list loose, so the slices
    // before it have to take on the wider spacing as well.
    QTest::newRow("loose after the cuts") << tight + "\n- last\n\nafter" << true;
    QTest::newRow("loose inner list") << QStringLiteral("- a\n  - b\n\n  - c\n").repeated(250) << true;
    QTest::newRow("tasks") << QStringLiteral("- [ ] open task\n- [x] done task\n").repeated(150) << true;
    QTest::newRow("quotes and code in items")
        << QStringLiteral("- a\n  > quoted\n  > more\n\n  ```\n  code\n  ```\n").repeated(120) + "after" << true;
    QTest::newRow("lazy lines") << QStringLiteral("- a\nlazy\n  - b\nlazy\n").repeated(200) << true;
    // A list inside a quote is not cut, and neither is one with tabs after its markers; they come
    // as whole lists.
    QTest::newRow("in a quote") << QStringLiteral("> - quoted item\n").repeated(300) << false;
    QTest::newRow("tabs") << QStringLiteral("-\titem\n").repeated(600) << false;
    QTest::newRow("paragraphs after inner lists") << QStringLiteral("- a\n  - b\n\n  after b\n").repeated(200) << true;
    // "after" belongs to the first outer item but follows 600 inner ones, and such a list stays in
    // one piece. In the case above, the inner lists are short and the outer list can be cut.
    QTest::newRow("paragraph after a long inner list") << "- a\n" + QStringLiteral("  - b\n").repeated(600) + "\n  after\n- c\n" << false;
    QTest::newRow("lists side by side in an item") << "- a\n" + QStringLiteral("  - b\n").repeated(600) + "  1. c\n  1. d\n- e\n" << true;
}

// A long list is shown in slices whose views together look exactly as the whole list: the same
// indents, bullets, numbers, check boxes, spacing and quote bars.
void MarkdownDocumentTest::longListSlicesRenderAsTheWholeList()
{
    QFETCH(QString, markdown);
    QFETCH(bool, sliced);
    const QList<MarkdownDocumentBuilder::Piece> pieces = MarkdownDocumentBuilder::streamingPieces(markdown);
    const auto isListSlice = [](const MarkdownDocumentBuilder::Piece &piece) { return piece.list.isSlice(); };
    // A cut list has at least two slices, hence more than one.
    QCOMPARE(std::count_if(pieces.begin(), pieces.end(), isListSlice) > 1, sliced);
    showsAsTheWholeText(pieces, markdown);
}

void MarkdownDocumentTest::longQuoteSlicesRenderAsTheWholeQuote_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<bool>("sliced");

    const QString paragraph = QStringLiteral("> A quoted paragraph with words that wrap over lines.\n>\n");
    QTest::newRow("paragraphs") << paragraph.repeated(200) + "\nafter" << true;
    QTest::newRow("tight paragraphs and headings") << QStringLiteral("> # Title\n> text under it\n").repeated(200) << true;
    QTest::newRow("code and tables")
        << QStringLiteral("> text\n>\n> more text\n>\n> ```\n> code\n> ```\n>\n> | a | b |\n> |---|---|\n> | 1 | 2 |\n>\n").repeated(80) << true;
    QTest::newRow("nested quotes") << QStringLiteral("> > inner quote\n> > more\n>\n> outer text\n>\n").repeated(120) << true;
    // A line without ">" still belongs to the quoted paragraph before it, so a cut must not fall
    // in front of it.
    QTest::newRow("lazy lines") << QStringLiteral("> a paragraph\nlazy line\n>\n").repeated(200) << true;
    QTest::newRow("indented markers") << QStringLiteral("   > text\n   >\n").repeated(400) << true;
    QTest::newRow("a list in a quote") << QStringLiteral("> - quoted item\n").repeated(300) << false;
    // Quotes are cut between their blocks, so one paragraph of 400 lines stays whole, as does the
    // list in the case above.
    QTest::newRow("one long paragraph") << QStringLiteral("> words and words\n").repeated(400) << false;
}

// A long block quote is shown in slices whose views together look exactly as the whole quote: the
// same blocks, spacing, muted text and quote levels, and as tall.
void MarkdownDocumentTest::longQuoteSlicesRenderAsTheWholeQuote()
{
    QFETCH(QString, markdown);
    QFETCH(bool, sliced);
    const QList<MarkdownDocumentBuilder::Piece> pieces = MarkdownDocumentBuilder::streamingPieces(markdown);
    // Quote slices have no list context; a cut shows in a piece that joins the next.
    QCOMPARE(std::count_if(pieces.begin(), pieces.end(), [](const auto &piece) { return piece.joins.next; }) > 0, sliced);
    showsAsTheWholeText(pieces, markdown);
}

// The bar beside a quote cut into slices runs on through the space below a slice's view, where the
// next slice's bar goes on.
void MarkdownDocumentTest::quoteBarsRunOnIntoTheNextSlice()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // A MarkdownDocument renders into a QQuickTextDocument, which is taken here from a TextEdit.
    component.setData("import QtQuick\nTextEdit { width: 400 }", QUrl());
    const auto lastBarHeight = [&](bool joinsNext) {
        // Declared before the document and so destroyed after it: the document never outlives the
        // text it renders into.
        std::unique_ptr<QObject> edit(component.create());
        MarkdownDocument document;
        document.setMarkdown(QStringLiteral("> a\n>\n> b\n>\n"));
        document.setJoinsNext(joinsNext);
        document.setTextDocument(edit->property("textDocument").value<QQuickTextDocument *>());
        // Renders now, so that the bars and the spacing can be read on the next line.
        document.flush();
        return std::pair(document.quoteBars().last().toMap().value("height").toReal(), document.bottomSpacing());
    };
    const auto [whole, spacing] = lastBarHeight(false);
    // With a spacing of 0 the comparison below would hold even if the bar did not grow at all.
    QVERIFY(spacing > 0);
    QCOMPARE(lastBarHeight(true).first, whole + spacing);
}

// While a list streams in, every state of it shows as the whole list, its finished slices stay
// as they were, and the growing slice's view, rendered on from its last state, matches a fresh one.
void MarkdownDocumentTest::growingListKeepsItsFinishedSlices()
{
    QString markdown;
    // Each level starts below the text of the one before, so the indent grows by that marker's
    // width: 3 columns for "1) ", 2 for "* ". The first levels are at 0, 3, 5, 7 and 10.
    for (int level = 0, indent = 0; level < 150; ++level) {
        const QString marker = level % 3 ? QStringLiteral("* ") : QStringLiteral("1) ");
        markdown += QString(indent, u' ') + marker + "a\n";
        indent += int(marker.size());
    }
    QList<MarkdownDocumentBuilder::Piece> previous;
    QTextDocument growing;
    MarkdownDocumentBuilder growingBuilder;
    qsizetype growingRow = -1;
    // Steps of 397 characters end anywhere in a line, in the middle of an indent too, as arriving
    // text does.
    for (qsizetype length = 500; length <= markdown.size(); length += 397) {
        const QString text = markdown.left(length);
        const QList<MarkdownDocumentBuilder::Piece> pieces = MarkdownDocumentBuilder::streamingPieces(text);
        QTextDocument whole;
        MarkdownDocumentBuilder::build(whole, text, lightHighlighter);
        QCOMPARE(describePieces(pieces), describeLayout(whole));
        // The last slice of the previous round may still grow and is left out; those before it
        // must be equal, sources and context alike.
        for (qsizetype row = 0; row + 1 < previous.size(); ++row)
            QCOMPARE(pieces[row], previous[row]);
        const qsizetype last = pieces.size() - 1;
        // A new last slice means a new view. The document is emptied and the builder told to
        // forget its state, which described the old content and would otherwise be carried on
        // from.
        if (last != growingRow) {
            growing.clear();
            growingBuilder.invalidate();
            growingRow = last;
        }
        const QString sliceText = MarkdownDocumentBuilder::listSliceText(pieces[last].source, pieces[last].list);
        growingBuilder.render(growing, sliceText, MarkdownDocumentBuilder::parse(sliceText), lightHighlighter, {}, pieces[last].list);
        // Compares the view that was rendered on from round to round with one made from nothing
        // for the same slice.
        QCOMPARE(describeLayout(growing), describePieces({pieces[last]}));
        previous = pieces;
    }
    // Makes sure that the list really was cut several times, as the checks on finished slices
    // prove nothing without any.
    QVERIFY2(previous.size() > 6, qPrintable(QString::number(previous.size())));
}

// A worker's parse or split that is done while its result waits to be handled is shown when it is
// handled, before the text that came meanwhile is started on: starting over dropped it, the view
// kept showing older content, and the dropped parse was freed on the GUI thread (a whole tree of
// nodes, as long as a frame for a deep reply).
void MarkdownDocumentTest::finishedWorkIsShownBeforeTheNext()
{
    const QString older = (QStringLiteral("older") + QStringLiteral(" paragraph").repeated(20) + QStringLiteral("\n\n")).repeated(45);
    // The texts differ in their first word, so the start of what is shown tells which of them it
    // is.
    const QString newer = QStringLiteral("newer ") + older;

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nTextEdit {}", QUrl());
    std::unique_ptr<QObject> firstEdit(component.create());
    std::unique_ptr<QObject> secondEdit(component.create());
    QVERIFY(firstEdit && secondEdit);
    const auto textDocumentOf = [](QObject *edit) { return edit->property("textDocument").value<QQuickTextDocument *>(); };
    MarkdownDocument document;
    document.setMarkdown(older);
    document.setTextDocument(textDocumentOf(firstEdit.get())); // parses on the worker
    // The parse is finished now, but no event has been handled since it started, so its result is
    // still waiting for this thread.
    QThreadPool::globalInstance()->waitForDone();
    document.setMarkdown(newer);
    document.setTextDocument(textDocumentOf(secondEdit.get())); // renders at once, before the parse is handled
    QStringList shown;
    connect(&document, &MarkdownDocument::rendered, this, [&] { shown.append(textDocumentOf(secondEdit.get())->textDocument()->toPlainText()); });
    // A spy's wait returns at the first signal, so the loop goes round until both renders have
    // been seen. The shown texts are collected by the connection above, which also catches a
    // second render within one wait.
    while (shown.size() < 2) {
        QSignalSpy rendered(&document, &MarkdownDocument::rendered);
        QVERIFY(rendered.wait(10000));
    }
    // The finished parse of the older text comes first, then the newer text; starting over would
    // have skipped the first.
    QVERIFY(shown[0].startsWith(QStringLiteral("older")));
    QVERIFY(shown[1].startsWith(QStringLiteral("newer")));

    MarkdownBlockList blocks;
    blocks.setMarkdown(older); // splits on the worker
    QThreadPool::globalInstance()->waitForDone();
    QTest::qSleep(MarkdownDocument::frameInterval); // the next text is then handled at once
    blocks.setMarkdown(newer);
    QStringList firstRows;
    // Notes the first row at every insertion, as the final rows no longer tell what was shown
    // before them.
    connect(&blocks, &QAbstractItemModel::rowsInserted, this, [&] { firstRows.append(blocks.sources().first()); });
    QVERIFY(settlesOn(blocks, MarkdownDocumentBuilder::streamingPieces(newer)));
    QVERIFY(!firstRows.isEmpty());
    QVERIFY(firstRows.first().startsWith(QStringLiteral("older")));
}

// Needs the full application, since text layout uses fonts and two tests create TextEdit items.
QTEST_MAIN(MarkdownDocumentTest)
#include "tst_markdowndocument.moc"
