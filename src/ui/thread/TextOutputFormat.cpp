#include "ui/thread/TextOutputFormat.h"

void TextOutputFormat::Builder::appendToken(QStringView text, const TokenType &type)
{
    m_accumulatedText.append({text.toString(), m_theme.colorFor(type)});
}

void TextOutputFormat::Builder::appendPlainText(QStringView text)
{
    m_accumulatedText.append({text.toString(), m_theme.plainTextColor});
}

void TextOutputFormat::Builder::appendWhitespace(QStringView text)
{
    m_accumulatedText.append({text.toString(), std::nullopt});
}
