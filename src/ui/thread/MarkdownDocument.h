#pragma once

#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Renders a message's Markdown into the document of a QML TextEdit. While a reply streams in, the
// text changes with every character: the document is rebuilt at most once a frame, the last text
// always. A change of colour scheme redraws the code in the other preset.
class MarkdownDocument : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(bool isDark READ isDark WRITE setIsDark NOTIFY isDarkChanged)

public:
    static constexpr int frameInterval = 16;

    explicit MarkdownDocument(QObject *parent = nullptr);

    QQuickTextDocument *textDocument() const { return m_textDocument; }
    void setTextDocument(QQuickTextDocument *document);
    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    bool isDark() const { return m_isDark; }
    void setIsDark(bool isDark);

    // Renders now if a render is pending.
    void flush();

signals:
    void textDocumentChanged();
    void markdownChanged();
    void isDarkChanged();
    void rendered();

private:
    void scheduleRender();
    void render();

    QPointer<QQuickTextDocument> m_textDocument;
    QString m_markdown;
    bool m_isDark = false;
    bool m_renderPending = false;
    QElapsedTimer m_sinceRender;
    QTimer m_frameTimer;
    MarkdownDocumentBuilder m_builder;
};
