#include "ui/thread/StreamingMarkdown.h"

StreamingMarkdown::StreamingMarkdown(QObject *parent) : QObject(parent)
{
    connect(&m_blocks, &MarkdownBlockList::markdownChanged, this, &StreamingMarkdown::markdownChanged);
}
