#include "ui/thread/MarkdownDocument.h"


#include <QTextDocument>

MarkdownDocument::MarkdownDocument(QObject *parent) : QObject(parent)
{
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &MarkdownDocument::render);
}

void MarkdownDocument::setTextDocument(QQuickTextDocument *document)
{
    if (document == m_textDocument)
        return;
    m_textDocument = document;
    emit textDocumentChanged();
    render(); // a message coming on screen shows its content at once
}

void MarkdownDocument::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    emit markdownChanged();
    scheduleRender();
}

void MarkdownDocument::setIsDark(bool isDark)
{
    if (isDark == m_isDark)
        return;
    m_isDark = isDark;
    m_builder.invalidate(); // every code block changes colour
    emit isDarkChanged();
    scheduleRender();
}

void MarkdownDocument::scheduleRender()
{
    m_renderPending = true;
    if (m_frameTimer.isActive())
        return;
    const qint64 elapsed = m_sinceRender.isValid() ? m_sinceRender.elapsed() : frameInterval;
    if (elapsed >= frameInterval)
        render();
    else
        m_frameTimer.start(int(frameInterval - elapsed));
}

void MarkdownDocument::flush()
{
    if (m_renderPending)
        render();
}

void MarkdownDocument::render()
{
    m_frameTimer.stop();
    if (!m_textDocument || !m_textDocument->textDocument())
        return;
    m_renderPending = false;
    m_sinceRender.start();
    const CodeBlockHighlighter highlighter{TextOutputFormat(CodeTheme::forScheme(m_isDark))};
    m_builder.render(*m_textDocument->textDocument(), m_markdown, highlighter);
    emit rendered();
}
