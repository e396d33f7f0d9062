// A 20,000-character Markdown reply streamed into the chat panel's message view one character at
// a time at 2,000 characters a second, as the core hands it over: the GUI thread's longest stall,
// its 99th percentile, the CPU time of the whole run, and whether the final documents equal
// one-shot renders of the same text. Software renderer, as on the test desktop; BENCH_NO_WINDOW=1
// leaves the window unshown, to tell drawing from document work.
#include "ui/thread/StreamingMarkdown.h"
#include "ui/thread/MarkdownDocument.h"
#include "ui/thread/MarkdownDocumentBuilder.h"
#include "ui/thread/MessageTextPart.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextDocument>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

QString longReply(int length)
{
    const QString section = QStringLiteral(
        "## Step\n\nThis part explains **what** happens and *why*, with `inline code` and a "
        "[link](https://example.org).\n\n"
        "```cpp\n#include <vector>\n\n// Sums the values.\nint sum(const std::vector<int> &values) {\n"
        "    int total = 0;\n    for (int value : values)\n        total += value;\n    return total;\n}\n```\n\n"
        "| Name | Value | Note |\n|---|---:|---|\n| alpha | 1 | first |\n| beta | 22 | second |\n| gamma | 333 | third |\n\n"
        "- one point\n- another point\n  - nested detail\n- [x] done\n- [ ] to do\n\n"
        "1. first\n2. second\n\n> A quoted remark.\n\n");
    QString text;
    while (text.size() < length)
        text += section;
    text.truncate(length);
    return text;
}

QList<QQuickItem *> allItems(QQuickItem *root)
{
    QList<QQuickItem *> items{root};
    for (QQuickItem *child : root->childItems())
        items.append(allItems(child));
    return items;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    const QString reply = longReply(20000);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Corvane.Thread\n"
                      "Flickable { id: page; width: 520; height: 700; contentHeight: view.height\n"
                      "  property MessageTextPart textPart: MessageTextPart {}\n"
                      "  ThreadController { id: controller }\n"
                      "  MessageView { id: view; width: 520; controller: controller; isMessageStreaming: true; isThreadStreaming: true\n"
                      "    message: ({id: \"{00000000-0000-0000-0000-000000000001}\", role: \"assistant\", hasContent: true,\n"
                      "               parts: [{kind: \"text\", textPart: page.textPart}], intentIds: []}) } }\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // Handed over as the thread's controller hands a streaming reply's text to its view.
    auto *textPart = qobject_cast<MessageTextPart *>(root->property("textPart").value<QObject *>());
    QQuickWindow window;
    window.resize(520, 700);
    auto *flickable = qobject_cast<QQuickItem *>(root.get());
    flickable->setParentItem(window.contentItem());
    if (qEnvironmentVariableIsEmpty("BENCH_NO_WINDOW"))
        window.show();

    // One character every half millisecond; the ticks are paced by the clock so that a stall
    // delays the following characters the way a busy GUI thread delays the core's.
    QElapsedTimer clock;
    std::vector<double> gaps;
    qint64 lastTick = 0;
    int handedOver = 0;
    const std::clock_t cpuStart = std::clock();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick)
            gaps.push_back(double(now - lastTick) / 1e6);
        lastTick = now;
        const int due = std::min(int(reply.size()), int(now / 500000) + 1);
        while (handedOver < due) {
            ++handedOver;
            textPart->setText(reply.left(handedOver));
        }
        if (handedOver == reply.size())
            application.quit();
    });
    clock.start();
    ticker.start();
    application.exec();
    MarkdownBlockList *blocks = nullptr;
    for (QQuickItem *item : allItems(flickable)) {
        for (StreamingMarkdown *streamed : item->findChildren<StreamingMarkdown *>(Qt::FindDirectChildrenOnly))
            blocks = &streamed->blockList();
    }
    if (!blocks) {
        std::fprintf(stderr, "no streaming view found\n");
        return 1;
    }
    blocks->flush();
    QCoreApplication::processEvents();
    for (QQuickItem *item : allItems(flickable)) {
        for (MarkdownDocument *document : item->findChildren<MarkdownDocument *>(Qt::FindDirectChildrenOnly))
            document->flush();
    }
    const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wallSeconds = double(clock.nsecsElapsed()) / 1e9;

    // Each block's view holds exactly the one-shot render of its source, and the sources add
    // up to the whole reply.
    const CodeBlockHighlighter light{TextOutputFormat(CodeTheme::lightPreset())};
    bool identical = blocks->sources().join(QString()) == reply;
    int blockViews = 0;
    for (QQuickItem *edit : allItems(flickable)) {
        if (!edit->property("markdown").isValid() || !edit->property("textDocument").isValid())
            continue;
        QQuickTextDocument *text = edit->property("textDocument").value<QQuickTextDocument *>();
        ++blockViews;
        // A slice of a long list renders its lines in their place in the list.
        const auto list = edit->property("listContext").value<MarkdownDocumentBuilder::ListContext>();
        const QString source = MarkdownDocumentBuilder::listSliceText(edit->property("markdown").toString(), list);
        QTextDocument oneShot;
        MarkdownDocumentBuilder().render(oneShot, source, MarkdownDocumentBuilder::parse(source), light, {}, list);
        identical = identical && oneShot.toHtml() == text->textDocument()->toHtml();
    }
    identical = identical && blockViews == blocks->rowCount();

    // The document alone, without a view: the same growth rendered once a frame (every 32
    // characters at 2,000 a second), to tell the document's share of a stall from the view's.
    std::vector<double> renders;
    {
        QTextDocument alone;
        MarkdownDocumentBuilder builder;
        const CodeBlockHighlighter highlighter{TextOutputFormat(CodeTheme::lightPreset())};
        for (qsizetype length = 32; length < reply.size() + 32; length += 32) {
            QElapsedTimer timer;
            timer.start();
            builder.render(alone, reply.left(std::min(length, reply.size())), highlighter);
            renders.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        QTextDocument oneShot;
        MarkdownDocumentBuilder::build(oneShot, reply, highlighter);
        identical = identical && oneShot.toHtml() == alone.toHtml();
    }

    std::printf("streamed %d characters in %.2f s (%.0f characters a second)\n", int(reply.size()), wallSeconds,
                reply.size() / wallSeconds);
    std::printf("GUI thread stall: longest %.1f ms, 99th percentile %.1f ms, median %.2f ms\n",
                gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()), percentile(gaps, 0.99), percentile(gaps, 0.5));
    std::printf("CPU time of the run: %.2f s\n", cpuSeconds);
    std::printf("document render per frame without a view: longest %.1f ms, 99th percentile %.1f ms, median %.2f ms\n",
                *std::max_element(renders.begin(), renders.end()), percentile(renders, 0.99), percentile(renders, 0.5));
    std::printf("%d block views; final documents identical to one-shot renders: %s\n", blocks->rowCount(), identical ? "yes" : "NO");
    return identical ? 0 : 1;
}
