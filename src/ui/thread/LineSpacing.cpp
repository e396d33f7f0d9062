/*
 * Applies one line distance to the whole attached document, again after each change of its
 * contents, and when the document or spacing is replaced. All three ways lead to apply(), whose
 * flag stops its own format change from calling it without end.
 */
#include "ui/thread/LineSpacing.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

LineSpacing::LineSpacing(QObject *parent) : QObject(parent) {}

void LineSpacing::setTextDocument(QQuickTextDocument *textDocument)
{
    if (textDocument == m_textDocument)
        return;
    disconnect(m_contentsChanged);
    m_textDocument = textDocument;
    if (m_textDocument)
        m_contentsChanged = connect(m_textDocument->textDocument(), &QTextDocument::contentsChanged, this, &LineSpacing::apply);
    emit textDocumentChanged();
    apply();
}

void LineSpacing::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    apply();
}

void LineSpacing::apply()
{
    // The format change is itself a change of the contents.
    if (!m_textDocument || m_isApplying)
        return;
    m_isApplying = true;
    QTextCursor cursor(m_textDocument->textDocument());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_spacing, QTextBlockFormat::LineDistanceHeight);
    // Merging changes the line height alone and keeps the blocks' other formatting, such as
    // alignment and margins.
    cursor.mergeBlockFormat(format);
    m_isApplying = false;
}
