#include "ui/thread/StreamingMarkdown.h"

StreamingMarkdown::StreamingMarkdown(QObject *parent) : QObject(parent)
{
    static const bool fontsPrepared = (MarkdownDocumentBuilder::prepareFonts(), true);
    Q_UNUSED(fontsPrepared);
    connect(&m_blocks, &MarkdownBlockList::markdownChanged, this, &StreamingMarkdown::markdownChanged);
}

void StreamingMarkdown::setMarkdown(const QString &markdown)
{
    m_markdown = markdown;
    if (!m_textPart)
        m_blocks.setMarkdown(markdown);
}

void StreamingMarkdown::setTextPart(MessageTextPart *part)
{
    if (part == m_textPart)
        return;
    if (m_textPart)
        disconnect(m_textPart, nullptr, this, nullptr);
    m_textPart = part;
    if (m_textPart)
        connect(m_textPart, &MessageTextPart::textChanged, this, &StreamingMarkdown::followTextPart);
    followTextPart();
    emit textPartChanged();
}

void StreamingMarkdown::followTextPart()
{
    m_blocks.setMarkdown(m_textPart ? m_textPart->text() : m_markdown);
}
