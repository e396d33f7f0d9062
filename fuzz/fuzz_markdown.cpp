// Replies from the server as Markdown: a whole render, and the same text streamed in two steps
// through the incremental renderer, which must give the same document; then its streamed pieces
// (long blocks sliced), each rendered on its own.
#include "ui/thread/MarkdownDocumentBuilder.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdlib>

// The application lives until the process ends; destroying it after the fuzzer's exit would race
// Qt's own teardown.
extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argumentCount = 1;
    static char *arguments[] = {(*argv)[0], nullptr};
    static QGuiApplication *application = new QGuiApplication(argumentCount, arguments);
    return application ? 0 : 1;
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
    for (const MarkdownDocumentBuilder::Piece &piece : MarkdownDocumentBuilder::streamingPieces(markdown)) {
        QTextDocument slice;
        MarkdownDocumentBuilder().render(slice, piece.source, highlighter, piece.joins);
    }
    return 0;
}
