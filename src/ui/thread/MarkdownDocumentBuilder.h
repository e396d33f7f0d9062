#pragma once

#include "ui/thread/CodeBlockHighlighter.h"

#include <QString>

class QTextDocument;

// Renders GitHub-flavoured Markdown (tables, task lists, strikethrough, autolinks, the tag filter)
// into a QTextDocument: headings, paragraphs, emphasis, links, lists, block quotes, tables, inline
// code, thematic breaks, and fenced code coloured by the highlighter. Raw HTML is shown as its
// source text and never interpreted.
class MarkdownDocumentBuilder
{
public:
    static constexpr int baseFontPixelSize = 15;

    // Replaces the document's content.
    static void build(QTextDocument &document, const QString &markdown, const CodeBlockHighlighter &highlighter);

    // The font size of a heading level (1 to 6).
    static int headingPixelSize(int level);
};
