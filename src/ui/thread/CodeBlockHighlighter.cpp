/*
 * Each call makes its own builder for the grammar to fill, then takes the finished text from it.
 */
#include "ui/thread/CodeBlockHighlighter.h"

#include "ui/thread/CodeGrammar.h"

StyledText CodeBlockHighlighter::highlightCodeBlock(QStringView code, const std::optional<QString> &) const
{
    TextOutputFormat::Builder builder = m_format.makeTextBuilder();
    CodeGrammar::tokenize(code, builder);
    return builder.buildText();
}
