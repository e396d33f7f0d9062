#pragma once

#include "ui/thread/MarkdownBlockList.h"
#include "ui/thread/MessageTextPart.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The QML face of a reply's block list: set the text, or the growing part to follow, and repeat
// over `blocks`. A part, while set, wins over the text.
class StreamingMarkdown : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(MessageTextPart *textPart READ textPart WRITE setTextPart NOTIFY textPartChanged)
    // A MarkdownBlockList, one row ("source") per top-level block.
    Q_PROPERTY(QObject *blocks READ blocks CONSTANT)

public:
    explicit StreamingMarkdown(QObject *parent = nullptr);

    QString markdown() const { return m_blocks.markdown(); }
    void setMarkdown(const QString &markdown);
    MessageTextPart *textPart() const { return m_textPart; }
    void setTextPart(MessageTextPart *part);
    QObject *blocks() { return &m_blocks; }
    MarkdownBlockList &blockList() { return m_blocks; }

signals:
    void markdownChanged();
    void textPartChanged();

private:
    void followTextPart();

    MarkdownBlockList m_blocks;
    QString m_markdown;
    QPointer<MessageTextPart> m_textPart;
};
