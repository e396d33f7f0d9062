#pragma once

#include "ui/thread/CodeBlockHighlighter.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <QTextFormat>

#include <algorithm>
#include <memory>

struct cmark_node;

// Renders GitHub-flavoured Markdown (tables, task lists, strikethrough, autolinks, the tag filter)
// into a QTextDocument: headings, paragraphs, emphasis, links, lists, block quotes, tables, inline
// code, thematic breaks, and fenced code coloured by the highlighter. Raw HTML is shown as its
// source text and never interpreted.
class MarkdownDocumentBuilder
{
public:
    // How a slice of a long block meets its neighbours: without space between them; a table's
    // slices after the first show no header, and all of them share equal column widths.
    struct SliceJoins
    {
        bool previous = false;
        bool next = false;
        bool operator==(const SliceJoins &) const = default;
    };
    // Where a slice of a long list sits in the list: its lines are shown without their first
    // `indent` columns (deep items would read as code), inside `depth` lists, its first list
    // numbered on from `number`. `tight` is the whole list's spacing of each list in the slice, in
    // the order they begin (a later blank line can make a list loose); `continues` when items
    // follow in the next slice, which the list's end spacing then waits for.
    struct ListContext
    {
        int indent = 0;
        int depth = 0;
        int number = 1;
        QList<bool> tight;
        bool continues = false;
        bool isSlice() const { return !tight.isEmpty(); }
        // std::equal, not QList's ==: Qt 6.4's passes memcmp a null pointer for an empty list.
        bool operator==(const ListContext &other) const
        {
            return indent == other.indent && depth == other.depth && number == other.number && continues == other.continues
                   && std::equal(tight.cbegin(), tight.cend(), other.tight.cbegin(), other.tight.cend());
        }
    };
    // A piece of a reply as it is shown while streaming: a top-level block, or a slice of a long
    // paragraph, code block, table or list, so that a growing block is laid out a slice at a time.
    struct Piece
    {
        QString source;
        SliceJoins joins;
        // A code block's view keeps its lines whole and scrolls them sideways.
        bool isCode = false;
        ListContext list;
        bool operator==(const Piece &) const = default;
    };

    static constexpr int baseFontPixelSize = 15;
    // Each level of a block quote indents its text by this much; deeper nesting than the cap is
    // drawn at the deepest indent, so that a pathologically nested reply stays in the card.
    static constexpr int quoteIndentPixels = 14;
    static constexpr int maxQuoteIndentLevels = 5;
    // The number of an ordered list's item, on the item's first block (which shows it as text).
    static constexpr int ListItemNumberProperty = QTextFormat::UserProperty + 1;
    // On a quoted block: where the container of each of its quotes begins (a QVariantList of int),
    // outermost first, up to the deepest level drawn.
    static constexpr int QuoteEdgesProperty = QTextFormat::UserProperty + 2;

    // A text parsed for rendering; read only once parsed, so any thread may render from it.
    using ParsedMarkdown = std::shared_ptr<cmark_node>;

    // Parses a text for render(), on any thread. The parser keeps the characters that its
    // extensions look for in one table for all threads, which each parse changes: parses for
    // rendering take turns, so this waits while another thread parses.
    static ParsedMarkdown parse(const QString &markdown);
    // The same unless another thread is parsing: then null, at once.
    static ParsedMarkdown tryParse(const QString &markdown);

    // Replaces the document's content.
    static void build(QTextDocument &document, const QString &markdown, const CodeBlockHighlighter &highlighter);

    // The same, for a text that grows while a reply streams in: the top-level blocks whose source
    // is unchanged since the last render into the same, otherwise untouched document keep their
    // rendering, and only the rest is rendered again. The result equals a one-shot build.
    void render(QTextDocument &document, const QString &markdown, const CodeBlockHighlighter &highlighter);
    void render(QTextDocument &document, const QString &markdown, const CodeBlockHighlighter &highlighter,
                SliceJoins joins);
    // The same from the text's parse (of exactly this text).
    void render(QTextDocument &document, const QString &markdown, const ParsedMarkdown &parsed,
                const CodeBlockHighlighter &highlighter, SliceJoins joins);
    // The same for a slice of a long list.
    void render(QTextDocument &document, const QString &markdown, const ParsedMarkdown &parsed,
                const CodeBlockHighlighter &highlighter, SliceJoins joins, const ListContext &list);
    // Forgets the last render, so that the next one is whole (after a change of colours).
    void invalidate()
    {
        m_rendered.clear();
        m_resumePoint.reset();
    }

    // The pieces of a reply: the source of each top-level block (its lines up to the next
    // block's), long ones sliced; the whole text as one when a link reference definition ties
    // blocks together. Safe on any thread.
    static QList<Piece> streamingPieces(const QString &markdown);
    // The text that a slice of a list renders in its context: its source without the indent.
    static QString listSliceText(const QString &source, const ListContext &list);

    // Loads the fonts a rendering uses and draws their letters once, on the calling (GUI) thread,
    // which keeps them: the first reply's first lines would otherwise wait for that.
    static void prepareFonts();

    // The font size of a heading level (1 to 6).
    static int headingPixelSize(int level);

private:
    struct RenderedBlock
    {
        QString source;
        int endPosition = 0;
        bool reusesCurrentBlock = false;
    };

    // Where the last top-level block's last render may go on from.
    struct ResumePoint;

    QList<RenderedBlock> m_rendered;
    std::shared_ptr<const ResumePoint> m_resumePoint;
    QPointer<QTextDocument> m_document;
    int m_revision = -1;
    SliceJoins m_joins;
    ListContext m_list;
};
