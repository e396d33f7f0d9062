#pragma once

#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Renders a message's Markdown into the document of a QML TextEdit. While a reply streams in, the
// text changes with every character: the document is rebuilt at most once a frame, the last text
// always. A long text is parsed on a worker thread, the GUI thread only builds the document from
// the parse. A change of colour scheme redraws the code in the other preset.
class MarkdownDocument : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(bool isDark READ isDark WRITE setIsDark NOTIFY isDarkChanged)
    // For a slice of a long block: whether it meets the slice before or after it.
    Q_PROPERTY(bool joinsPrevious READ joinsPrevious WRITE setJoinsPrevious NOTIFY joinsChanged)
    Q_PROPERTY(bool joinsNext READ joinsNext WRITE setJoinsNext NOTIFY joinsChanged)
    // For a slice of a long list: its MarkdownDocumentBuilder::ListContext.
    Q_PROPERTY(QVariant listContext READ listContext WRITE setListContext NOTIFY listContextChanged)
    // The space the document's last block asks for below it, which a document leaves out: the
    // view of one block of a reply adds it, to keep the space between blocks.
    Q_PROPERTY(qreal bottomSpacing READ bottomSpacing NOTIFY rendered)
    // Where the bars beside the document's block quotes go, one per nesting level and run of
    // quoted lines: [{x, y, height}] in document coordinates.
    Q_PROPERTY(QVariantList quoteBars READ quoteBars NOTIFY quoteBarsChanged)
    // The width of the document's widest line unwrapped, for a view that keeps lines whole: the
    // text view's own implicit width would lay the document out twice more on every change.
    Q_PROPERTY(qreal naturalWidth READ naturalWidth NOTIFY naturalWidthChanged)

public:
    static constexpr int frameInterval = 16;

    explicit MarkdownDocument(QObject *parent = nullptr);

    QQuickTextDocument *textDocument() const { return m_textDocument; }
    void setTextDocument(QQuickTextDocument *document);
    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    bool isDark() const { return m_isDark; }
    void setIsDark(bool isDark);
    bool joinsPrevious() const { return m_joins.previous; }
    void setJoinsPrevious(bool joins);
    bool joinsNext() const { return m_joins.next; }
    void setJoinsNext(bool joins);
    QVariant listContext() const { return QVariant::fromValue(m_list); }
    void setListContext(const QVariant &list);
    qreal bottomSpacing() const { return m_bottomSpacing; }
    QVariantList quoteBars() const { return m_quoteBars; }
    qreal naturalWidth() const { return m_naturalWidth; }

    // Renders now if a render is pending.
    void flush();
    bool isRenderPending() const { return m_renderPending; }

signals:
    void textDocumentChanged();
    void markdownChanged();
    void isDarkChanged();
    void joinsChanged();
    void listContextChanged();
    void rendered();
    void quoteBarsChanged();
    void naturalWidthChanged();

private:
    void scheduleRender();
    void render();
    void startParse();
    void parseFinished();
    void build(const MarkdownDocumentBuilder::ParsedMarkdown &parsed, const QString &markdown);
    void updateQuoteBars();
    void updateNaturalWidth();
    // The text rendered: the Markdown, or a list slice's text.
    QString renderedText() const { return MarkdownDocumentBuilder::listSliceText(m_markdown, m_list); }

    QPointer<QQuickTextDocument> m_textDocument;
    QString m_markdown;
    bool m_isDark = false;
    qreal m_bottomSpacing = 0;
    QVariantList m_quoteBars;
    qreal m_naturalWidth = 0;
    bool m_measuringQuoteBars = false;
    QMetaObject::Connection m_layoutSizeConnection;
    QMetaObject::Connection m_layoutUpdateConnection;
    MarkdownDocumentBuilder::SliceJoins m_joins;
    MarkdownDocumentBuilder::ListContext m_list;
    bool m_renderPending = false;
    // The text being parsed on the worker, of which the parse is built when it is done, even when
    // the text has grown meanwhile (the newest text is parsed next).
    QString m_parsingMarkdown;
    // Each parse is numbered: a worker's parse older than the document's content is dropped.
    quint64 m_parseNumber = 0;
    quint64 m_parsingNumber = 0;
    quint64 m_builtNumber = 0;
    QFutureWatcher<MarkdownDocumentBuilder::ParsedMarkdown> m_parser;
    // From the start of a worker's parse until its result is handled.
    bool m_awaitingParse = false;
    QElapsedTimer m_sinceRender;
    QTimer m_frameTimer;
    MarkdownDocumentBuilder m_builder;
};
