#include "ui/thread/StreamingMarkdown.h"

StreamingMarkdown::StreamingMarkdown(QObject *parent) : QObject(parent)
{
    static const bool fontsPrepared = (MarkdownDocumentBuilder::prepareFonts(), true);
    Q_UNUSED(fontsPrepared);
    connect(&m_blocks, &MarkdownBlockList::markdownChanged, this, &StreamingMarkdown::markdownChanged);
}
