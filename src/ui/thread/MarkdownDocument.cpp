#include "ui/thread/MarkdownDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace {

// Texts up to this long are parsed here: that takes a fraction of a frame.
constexpr qsizetype maxParseHereCharacters = 8000;

// Views whose builds are due at once (a slice that ends and the one after it) build in different
// frames: a build waits when the last one took long and ended just now.
QElapsedTimer sinceLastBuild;
qint64 lastBuildNanoseconds = 0;

bool followsLongBuild()
{
    constexpr qint64 longBuildNanoseconds = 3'000'000;
    constexpr qint64 justNowNanoseconds = 1'000'000;
    return sinceLastBuild.isValid() && sinceLastBuild.nsecsElapsed() < justNowNanoseconds && lastBuildNanoseconds > longBuildNanoseconds;
}

// Freeing a long text's parse takes as long as a frame: a worker does it.
void freeOnWorker(MarkdownDocumentBuilder::ParsedMarkdown parsed)
{
    QThreadPool::globalInstance()->start([parsed = std::move(parsed)]() mutable { parsed.reset(); });
}

} // namespace

MarkdownDocument::MarkdownDocument(QObject *parent) : QObject(parent)
{
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &MarkdownDocument::render);
    connect(&m_parser, &QFutureWatcher<MarkdownDocumentBuilder::ParsedMarkdown>::finished, this, &MarkdownDocument::parseFinished);
}

void MarkdownDocument::setTextDocument(QQuickTextDocument *document)
{
    if (document == m_textDocument)
        return;
    m_textDocument = document;
    disconnect(m_layoutSizeConnection);
    disconnect(m_layoutUpdateConnection);
    if (document && document->textDocument()) {
        // A new width moves the quoted lines.
        QAbstractTextDocumentLayout *layout = document->textDocument()->documentLayout();
        m_layoutSizeConnection = connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
            updateQuoteBars();
            updateNaturalWidth();
        });
        m_layoutUpdateConnection = connect(layout, &QAbstractTextDocumentLayout::update, this, &MarkdownDocument::updateQuoteBars);
    }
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

void MarkdownDocument::setJoinsPrevious(bool joins)
{
    if (joins == m_joins.previous)
        return;
    m_joins.previous = joins;
    emit joinsChanged();
    scheduleRender();
}

void MarkdownDocument::setListContext(const QVariant &list)
{
    const auto context = list.value<MarkdownDocumentBuilder::ListContext>();
    if (context == m_list)
        return;
    m_list = context;
    emit listContextChanged();
    scheduleRender();
}

void MarkdownDocument::setJoinsNext(bool joins)
{
    if (joins == m_joins.next)
        return;
    m_joins.next = joins;
    emit joinsChanged();
    scheduleRender();
}

void MarkdownDocument::scheduleRender()
{
    m_renderPending = true;
    if (m_frameTimer.isActive())
        return;
    // Not at once: the text and the joins of a slice change together, and render once.
    const qint64 elapsed = m_sinceRender.isValid() ? m_sinceRender.elapsed() : frameInterval;
    m_frameTimer.start(int(std::max<qint64>(0, frameInterval - elapsed)));
}

void MarkdownDocument::flush()
{
    if (!m_renderPending || !m_textDocument || !m_textDocument->textDocument())
        return;
    m_frameTimer.stop();
    m_builtNumber = ++m_parseNumber; // a parse still running on the worker is older
    const QString text = renderedText();
    MarkdownDocumentBuilder::ParsedMarkdown parsed = MarkdownDocumentBuilder::parse(text);
    build(parsed, text);
    freeOnWorker(std::move(parsed));
}

void MarkdownDocument::render()
{
    m_frameTimer.stop();
    if (!m_textDocument || !m_textDocument->textDocument())
        return;
    if (m_markdown.size() > maxParseHereCharacters) {
        // The document follows when the worker is done; meanwhile it shows the last parse. A parse
        // done but not yet handled is built first: replacing it would also free it here.
        if (!m_awaitingParse)
            startParse();
        return;
    }
    if (followsLongBuild()) {
        m_frameTimer.start(frameInterval / 2);
        return;
    }
    // Another thread parsing holds the parser: try again in a frame rather than wait for it.
    const QString text = renderedText();
    const MarkdownDocumentBuilder::ParsedMarkdown parsed = MarkdownDocumentBuilder::tryParse(text);
    if (!parsed) {
        m_frameTimer.start(frameInterval);
        return;
    }
    m_builtNumber = ++m_parseNumber;
    build(parsed, text);
}

void MarkdownDocument::startParse()
{
    m_parsingMarkdown = renderedText();
    m_parsingNumber = ++m_parseNumber;
    m_awaitingParse = true;
    m_parser.setFuture(QtConcurrent::run([markdown = m_parsingMarkdown] { return MarkdownDocumentBuilder::parse(markdown); }));
}

void MarkdownDocument::parseFinished()
{
    m_awaitingParse = false;
    MarkdownDocumentBuilder::ParsedMarkdown parsed = m_parser.future().takeResult();
    if (m_parsingNumber > m_builtNumber && m_textDocument && m_textDocument->textDocument()) {
        m_builtNumber = m_parsingNumber;
        build(parsed, m_parsingMarkdown);
    }
    freeOnWorker(std::move(parsed));
    // The text went on growing meanwhile: parse its latest state next.
    if (m_parsingMarkdown != renderedText())
        scheduleRender();
}

void MarkdownDocument::build(const MarkdownDocumentBuilder::ParsedMarkdown &parsed, const QString &markdown)
{
    m_renderPending = false;
    m_sinceRender.start();
    QElapsedTimer buildTime;
    buildTime.start();
    const CodeBlockHighlighter highlighter{TextOutputFormat(CodeTheme::forScheme(m_isDark))};
    QTextDocument &document = *m_textDocument->textDocument();
    m_builder.render(document, markdown, parsed, highlighter, m_joins, m_list);
    m_bottomSpacing = document.lastBlock().blockFormat().bottomMargin();
    emit rendered();
    updateQuoteBars();
    updateNaturalWidth();
    lastBuildNanoseconds = buildTime.nsecsElapsed();
    sinceLastBuild.start();
}

void MarkdownDocument::updateNaturalWidth()
{
    const qreal width = m_textDocument && m_textDocument->textDocument() ? m_textDocument->textDocument()->idealWidth() : 0;
    if (width == m_naturalWidth)
        return;
    m_naturalWidth = width;
    emit naturalWidthChanged();
}

void MarkdownDocument::updateQuoteBars()
{
    // Measuring lays the document out, which reports its new size.
    if (m_measuringQuoteBars)
        return;
    const QScopedValueRollback measuring(m_measuringQuoteBars, true);
    QVariantList bars;
    if (m_textDocument && m_textDocument->textDocument()) {
        QTextDocument &document = *m_textDocument->textDocument();
        QAbstractTextDocumentLayout *layout = document.documentLayout();
        // The open run of each level: its left edge, top and bottom.
        struct Run
        {
            qreal x = 0;
            qreal top = 0;
            qreal bottom = 0;
        };
        QList<std::optional<Run>> runs(MarkdownDocumentBuilder::maxQuoteIndentLevels);
        const auto close = [&bars, &runs](int level) {
            if (!runs[level])
                return;
            bars.append(QVariantMap{{"x", runs[level]->x}, {"y", runs[level]->top}, {"height", runs[level]->bottom - runs[level]->top}});
            runs[level].reset();
        };
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            const QVariantList edges = format.property(MarkdownDocumentBuilder::QuoteEdgesProperty).toList();
            const int quoteLevel = int(std::min(edges.size(), runs.size()));
            if (quoteLevel == 0 && std::none_of(runs.cbegin(), runs.cend(), [](const auto &run) { return run.has_value(); }))
                continue;
            const QRectF rect = layout->blockBoundingRect(block);
            for (int level = 0; level < runs.size(); ++level) {
                if (level >= quoteLevel)
                    close(level);
                else if (runs[level])
                    runs[level]->bottom = rect.bottom();
                else
                    runs[level] = Run{edges[level].toReal(), rect.top(), rect.bottom()};
            }
        }
        for (int level = 0; level < runs.size(); ++level) {
            // The quote goes on in the next slice's view, below the space this one leaves.
            if (runs[level] && m_joins.next)
                runs[level]->bottom += m_bottomSpacing;
            close(level);
        }
    }
    if (bars == m_quoteBars)
        return;
    m_quoteBars = bars;
    emit quoteBarsChanged();
}
