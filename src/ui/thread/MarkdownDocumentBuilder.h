#pragma once

#include "ui/thread/CodeBlockHighlighter.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <QTextFormat>

// Renders GitHub-flavoured Markdown (tables, task lists, strikethrough, autolinks, the tag filter)
// into a QTextDocument: headings, paragraphs, emphasis, links, lists, block quotes, tables, inline
// code, thematic breaks, and fenced code coloured by the highlighter. Raw HTML is shown as its
// source text and never interpreted.
class MarkdownDocumentBuilder
{
public:
    static constexpr int baseFontPixelSize = 15;
    // The number of an ordered list's item, on the item's first block (which shows it as text).
    static constexpr int ListItemNumberProperty = QTextFormat::UserProperty + 1;

    // Replaces the document's content.
    static void build(QTextDocument &document, const QString &markdown, const CodeBlockHighlighter &highlighter);

    // The same, for a text that grows while a reply streams in: the top-level blocks whose source
    // is unchanged since the last render into the same, otherwise untouched document keep their
    // rendering, and only the rest is rendered again. The result equals a one-shot build.
    void render(QTextDocument &document, const QString &markdown, const CodeBlockHighlighter &highlighter);
    // Forgets the last render, so that the next one is whole (after a change of colours).
    void invalidate() { m_rendered.clear(); }

    // The source of each top-level block (its lines up to the next block's), in order; the whole
    // text as one when a link reference definition ties blocks together.
    static QStringList topLevelSources(const QString &markdown);

    // The font size of a heading level (1 to 6).
    static int headingPixelSize(int level);

private:
    struct RenderedBlock
    {
        QString source;
        int endPosition = 0;
        bool reusesCurrentBlock = false;
    };

    QList<RenderedBlock> m_rendered;
    QPointer<QTextDocument> m_document;
    int m_revision = -1;
};
