#pragma once

#include "ui/thread/MarkdownBlockList.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The QML face of a streamed reply's block list: set the text, repeat over `blocks`.
class StreamingMarkdown : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    // A MarkdownBlockList, one row ("source") per top-level block.
    Q_PROPERTY(QObject *blocks READ blocks CONSTANT)

public:
    explicit StreamingMarkdown(QObject *parent = nullptr);

    QString markdown() const { return m_blocks.markdown(); }
    void setMarkdown(const QString &markdown) { m_blocks.setMarkdown(markdown); }
    QObject *blocks() { return &m_blocks; }
    MarkdownBlockList &blockList() { return m_blocks; }

signals:
    void markdownChanged();

private:
    MarkdownBlockList m_blocks;
};
