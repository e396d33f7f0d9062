#pragma once

#include "ui/thread/StyledText.h"
#include "ui/thread/TextOutputFormat.h"

#include <optional>

// Colours the fenced code blocks of a reply. Every block gets the one grammar, whatever language
// its fence names.
class CodeBlockHighlighter
{
public:
    explicit CodeBlockHighlighter(TextOutputFormat format) : m_format(std::move(format)) {}

    StyledText highlightCodeBlock(QStringView code, const std::optional<QString> &language) const;
    const CodeTheme &theme() const { return m_format.theme(); }

private:
    TextOutputFormat m_format;
};
