#pragma once

#include "ui/thread/CodeOutputBuilder.h"
#include "ui/thread/CodeTheme.h"
#include "ui/thread/StyledText.h"

// Turns the grammar's token stream into one styled text of coloured runs.
class TextOutputFormat
{
public:
    class Builder : public CodeOutputBuilder
    {
    public:
        explicit Builder(CodeTheme theme) : m_theme(std::move(theme)) {}

        void appendToken(QStringView text, const TokenType &type) override;
        void appendPlainText(QStringView text) override;
        void appendWhitespace(QStringView text) override;
        StyledText buildText() const { return m_accumulatedText; }

    private:
        CodeTheme m_theme;
        StyledText m_accumulatedText;
    };

    explicit TextOutputFormat(CodeTheme theme) : m_theme(std::move(theme)) {}

    Builder makeTextBuilder() const { return Builder(m_theme); }
    const CodeTheme &theme() const { return m_theme; }

private:
    CodeTheme m_theme;
};
