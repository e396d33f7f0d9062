// Replies from the server as Markdown: a whole render, and the same text streamed in two steps
// through the incremental renderer, which must give the same document.
#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QGuiApplication> application;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString markdown = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const CodeBlockHighlighter highlighter{TextOutputFormat(CodeTheme::darkPreset())};
    QTextDocument whole;
    MarkdownDocumentBuilder::build(whole, markdown, highlighter);

    QTextDocument streamed;
    MarkdownDocumentBuilder builder;
    builder.render(streamed, markdown.left(markdown.size() / 2), highlighter);
    builder.render(streamed, markdown, highlighter);
    if (streamed.toHtml() != whole.toHtml())
        std::abort();
    return 0;
}
