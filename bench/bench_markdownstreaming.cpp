// Markdown replies of many shapes and sizes streamed into the chat panel's message view in about
// 1000 pieces, one every 10 ms: for each, the GUI thread's longest stall while it streams, the
// stall when the stream ends (the view switches to the finished message), and beside them the
// stall of rendering the same text at once; each followed for 4 s, in which the views parse and
// render on their own, as in the app. The shapes are ordinary ones at large sizes and
// inputs that are hard for a Markdown parser (deep nesting, unmatched delimiters, long runs).
// A stream that takes over a minute is cut short and says so. Software renderer, as on the test
// desktop. Arguments: names of the cases to run (all when none).
#include "ui/thread/MarkdownDocument.h"
#include "ui/thread/MessageTextPart.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

// Links the QML module's plugin into a static build; without it the "import Corvane.Thread" in
// Harness could not be resolved there. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

// 1000 pieces at 10 ms each make a stream of about 10 s when the GUI thread keeps up, well under
// the 60 s limit.
constexpr int chunkCount = 1000;
constexpr int chunkIntervalMs = 10;
constexpr qint64 streamLimitMs = 60000;

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

// Repeats a section holding a heading, code, a table, lists and a quote, then cuts the text to
// exactly the length. The cut may fall inside any of these, even in an open code block.
QString mixedReply(int length)
{
    const QString section = QStringLiteral(
        "## Step\n\nThis part explains **what** happens and *why*, with `inline code` and a "
        "[link](https://example.org).\n\n"
        "```cpp\nint sum(const std::vector<int> &values) {\n    int total = 0;\n    for (int value : values)\n"
        "        total += value;\n    return total;\n}\n```\n\n"
        "| Name | Value | Note |\n|---|---:|---|\n| alpha | 1 | first |\n| beta | 22 | second |\n\n"
        "- one point\n- another point\n  - nested detail\n- [x] done\n\n1. first\n2. second\n\n> A quoted remark.\n\n");
    QString text;
    while (text.size() < length)
        text += section;
    text.truncate(length);
    return text;
}

QString tableReply(int rows)
{
    QString text = QStringLiteral("| Name | Value | Note |\n|---|---:|---|\n");
    // Row 3 becomes "| item 3 | 21 | some note |", so the rows differ from one another.
    for (int row = 0; row < rows; ++row)
        text += QStringLiteral("| item %1 | %2 | some note |\n").arg(row).arg(row * 7);
    return text;
}

QString codeReply(int length)
{
    QString text = QStringLiteral("```cpp\n");
    // The length is tested before the closing fence is added, so the result runs a little over it
    // and the code block is always closed.
    for (int line = 0; text.size() < length; ++line)
        text += QStringLiteral("    total += values[%1] * factor; // step %1\n").arg(line);
    return text + QStringLiteral("```\n");
}

QString proseReply(int length)
{
    const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog, and then it runs away again. ");
    QString text;
    while (text.size() < length)
        text += sentence;
    return text.left(length);
}

// Each level is indented two spaces more than the one before, which nests every item in the
// previous one. The text grows with the square of the depth: 1000 levels give 999,000 spaces and
// 4,000 other characters.
QString deepListsReply(int depth)
{
    QString text;
    for (int level = 0; level < depth; ++level)
        text += QString(level * 2, u' ') + QStringLiteral("* a\n");
    return text;
}

// Produces e`e``e``` and so on. A code span closes only at a run of backticks as long as its
// opening one, and here no two runs have the same length, so a parser searches for each in vain.
// 500 runs make 125,750 characters.
QString backticksReply(int count)
{
    QString text;
    for (int length = 1; length <= count; ++length)
        text += u'e' + QString(length, u'`');
    return text;
}

// Rows under a two-column header with between 1 and 50 pipes before the x: row 0 is "|x", row 3 is
// "||||x", and row 50 starts over. Most rows therefore have more cells than the header.
QString pathologicalTable(int rows)
{
    QString text = QStringLiteral("| a | b |\n|---|---|\n");
    for (int row = 0; row < rows; ++row)
        text += QStringLiteral("|") + QString(row % 50, u'|') + QStringLiteral("x\n");
    return text;
}

struct Case
{
    // The name is both the label in the output and the word to give on the command line. The text
    // is a function, so a case that is skipped never builds its megabyte.
    const char *name;
    std::function<QString()> text;
};

// Walks childItems, the visual tree, and not QObject children, since items made by views and
// repeaters may have a different QObject parent. The root itself comes first.
QList<QQuickItem *> allItems(QQuickItem *root)
{
    QList<QQuickItem *> items{root};
    for (QQuickItem *child : root->childItems())
        items.append(allItems(child));
    return items;
}

// The views whose text is not rendered yet.
int pendingDocuments(QQuickItem *root)
{
    int pending = 0;
    for (QQuickItem *item : allItems(root)) {
        // Direct children only: allItems already visits each item, so a deeper search would count
        // a document once more for each ancestor it has.
        for (MarkdownDocument *document : item->findChildren<MarkdownDocument *>(Qt::FindDirectChildrenOnly))
            pending += document->isRenderPending() ? 1 : 0;
    }
    return pending;
}

// Runs the event loop for a while with a 1 ms ticker and returns the longest gap between ticks.
double longestGapWhileRunning(int milliseconds)
{
    // While the thread is free, ticks come about 1 ms apart; work that holds it delays the next
    // tick. Ticks at 1, 2 and 40 ms give a longest gap of 38 ms. Even an idle thread thus reports
    // around 1 ms, not 0.
    QElapsedTimer clock;
    double longest = 0;
    qint64 last = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QEventLoop loop;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, double(now - last) / 1e6);
        last = now;
        // The time is checked only on a tick, so a stall at the end is still measured in full and
        // the loop runs past the requested time.
        if (now > qint64(milliseconds) * 1000000)
            loop.quit();
    });
    // Started before the ticker, because every tick reads this clock and the first gap is counted
    // from its zero.
    clock.start();
    ticker.start();
    loop.exec();
    return longest;
}

// Shows one message in a window of its own, either as a streaming reply or as a finished one. A
// new instance is made for each measurement, so no parsed or rendered text carries over.
class Harness
{
public:
    explicit Harness(QQmlEngine &engine, bool streaming)
    {
        QQmlComponent component(&engine);
        // The message's text lives in the page's textPart, which setText reaches from C++. The one
        // "streaming" property drives both flags of the view, so setting it to false ends the
        // stream as a whole.
        component.setData("import QtQuick\nimport Corvane.Thread\n"
                          "Flickable { id: page; width: 520; height: 700; contentHeight: view.height\n"
                          "  property bool streaming\n  property MessageTextPart textPart: MessageTextPart {}\n"
                          "  ThreadController { id: controller }\n"
                          "  MessageView { id: view; width: 520; controller: controller; isMessageStreaming: page.streaming;"
                          " isThreadStreaming: page.streaming\n"
                          "    message: ({id: \"{00000000-0000-0000-0000-000000000001}\", role: \"assistant\", hasContent: true,\n"
                          "               parts: [{kind: \"text\", textPart: page.textPart}], intentIds: []}) } }\n",
                          QUrl());
        // Initial properties are set before creation completes, so the view starts out in the
        // right mode and does not switch into it during the measurement.
        m_root.reset(component.createWithInitialProperties({{"streaming", streaming}}));
        // A null object means the QML did not load. Nothing could be measured then, so the process
        // ends with the component's errors.
        if (!m_root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        m_window.resize(520, 700);
        // The item is drawn only once it belongs to the window's scene. This sets the visual
        // parent and no ownership; m_root still deletes the item.
        item()->setParentItem(m_window.contentItem());
        m_window.show();
        longestGapWhileRunning(300); // the window's first frames, before any measurement
    }

    QQuickItem *item() const { return qobject_cast<QQuickItem *>(m_root.get()); }
    QObject *root() const { return m_root.get(); }
    // As the thread's controller hands a streaming reply's text to its view.
    void setText(const QString &text)
    {
        qobject_cast<MessageTextPart *>(m_root->property("textPart").value<QObject *>())->setText(text);
    }

    // The time the GUI thread is held by one change, and by what follows it in the next frames:
    // a long text is parsed on workers and comes on screen over some frames, as in the app.
    double stallOf(const std::function<void()> &change)
    {
        // The change and the events it posts are timed directly, because the ticker in
        // longestGapWhileRunning does not run yet. The larger figure counts: 30 ms for the change
        // and 12 ms in a later frame give 30, not 42.
        QElapsedTimer timer;
        timer.start();
        change();
        QCoreApplication::processEvents();
        const double immediate = double(timer.nsecsElapsed()) / 1e6;
        const double stall = std::max(immediate, longestGapWhileRunning(4000));
        // Warns that rendering went on past the 4 s, in which case the returned stall covers only
        // part of the work.
        if (const int pending = pendingDocuments(item()))
            std::fprintf(stderr, "%d views still rendering after 4 s\n", pending);
        return stall;
    }

private:
    // Members are destroyed in reverse order, so the window goes before the item shown in it. The
    // item survives that, since the window's scene does not own it.
    std::unique_ptr<QObject> m_root;
    QQuickWindow m_window;
};

struct StreamResult
{
    double longestStall = 0;
    int chunksHandedOver = 0;
    double seconds = 0;
    bool complete = false;
};

// Hands the text over by the clock and measures the gaps between ticks in the same timer, so the
// cost of a setText shows up as a late next tick. An empty text ends on the first tick with no
// piece handed over.
StreamResult stream(Harness &harness, const QString &text)
{
    StreamResult result;
    // Rounds up, so that 1000 pieces always suffice: 20,000 characters give pieces of 20, and
    // 1,500 give pieces of 2 and only 750 of them. The minimum of 1 covers the empty text.
    const qsizetype chunk = std::max<qsizetype>(1, (text.size() + chunkCount - 1) / chunkCount);
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qsizetype handedOver = 0;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The first tick only sets the starting point, so the time to start the timer is not taken
        // for a stall.
        if (lastTick)
            result.longestStall = std::max(result.longestStall, double(now - lastTick) / 1e6);
        lastTick = now;
        // What is due depends on the time passed, not on the number of ticks. With pieces of 20
        // characters, 25 ms into the stream 2 + 1 pieces or 60 characters are due. After a long
        // stall several pieces arrive as one, as from a network that did not wait, and
        // chunksHandedOver stays below 1000.
        const qsizetype due = std::min(text.size(), (now / (chunkIntervalMs * 1000000) + 1) * chunk);
        if (due > handedOver) {
            handedOver = due;
            ++result.chunksHandedOver;
            // The view gets the whole text so far each time, not just the new piece.
            harness.setText(text.left(handedOver));
        }
        if (handedOver == text.size() || now / 1000000 > streamLimitMs)
            loop.quit();
    });
    clock.start();
    ticker.start();
    loop.exec();
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    result.complete = handedOver == text.size();
    // A stream that was cut short still gets its full text, so that the end stall measured next is
    // that of the complete message.
    if (!result.complete)
        harness.setText(text);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the first window, since Qt Quick chooses its renderer then and keeps
    // it.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    // Drops the program's name. QGuiApplication has already taken out the options meant for Qt.
    QStringList wanted = application.arguments().mid(1);

    const QList<Case> cases = {
        {"reply-20k", [] { return mixedReply(20000); }},
        {"table-2000-rows", [] { return tableReply(2000); }},
        {"code-100k", [] { return codeReply(100000); }},
        {"prose-1m", [] { return proseReply(1000000); }},
        {"single-line-1m", [] { return QString(1000000, u'x'); }},
        {"nested-strong-emphasis", [] { return repeated("*a **a ", 6500) + "b" + repeated(" a** a*", 6500); }},
        {"emphasis-closers-without-openers", [] { return repeated("a_ ", 65000); }},
        {"emphasis-openers-without-closers", [] { return repeated("_a ", 65000); }},
        {"link-closers-without-openers", [] { return repeated("a]", 65000); }},
        {"link-openers-without-closers", [] { return repeated("[a", 65000); }},
        {"mismatched-openers-and-closers", [] { return repeated("*a_ ", 50000); }},
        {"openers-and-closers-multiple-of-3", [] { return "a**b" + repeated("c* ", 50000); }},
        {"link-openers-and-emphasis-closers", [] { return repeated("[ a_", 50000); }},
        {"nested-brackets", [] { return QString(50000, u'[') + "a" + QString(50000, u']'); }},
        {"nested-block-quotes", [] { return repeated("> ", 50000) + "a"; }},
        {"quoted-prose-100k", [] { return repeated("> A quoted paragraph of a long reply, with words that wrap over lines.\n>\n", 1400); }},
        {"quoted-list-100k", [] { return repeated("> - a quoted list item of a long reply, with words\n", 1800); }},
        {"deeply-nested-lists", [] { return deepListsReply(1000); }},
        {"backticks", [] { return backticksReply(500); }},
        {"unclosed-links-a", [] { return repeated("[a](<b", 30000); }},
        {"unclosed-links-b", [] { return repeated("[a](b", 30000); }},
        {"tables", [] { return pathologicalTable(3000); }},
        {"link-reference-definitions", [] { return repeated("[a]: /u\n\n[a] text\n\n", 5000); }},
    };

    std::printf("%-36s %9s %12s %14s %14s  %s\n", "case", "chars", "stall ms", "end stall ms", "one-shot ms", "stream");
    for (const Case &testCase : cases) {
        // A name that matches no case is simply ignored; the table then has no line for it.
        if (!wanted.isEmpty() && !wanted.contains(QString::fromLatin1(testCase.name)))
            continue;
        const QString text = testCase.text();
        // Each case gets its own engine, so no loaded components are shared between cases. It is
        // declared outside the two blocks below because it has to outlive both harnesses.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        double streamStall = 0;
        double endStall = 0;
        StreamResult streamed;
        {
            // The block destroys this harness before the next one is made; otherwise its window
            // and remaining work would run in the same event loop and disturb the one-shot figure.
            Harness harness(engine, true);
            streamed = stream(harness, text);
            streamStall = streamed.longestStall;
            endStall = harness.stallOf([&] { harness.root()->setProperty("streaming", false); });
        }
        double oneShot = 0;
        {
            Harness harness(engine, false);
            // The same text set at once in a view that never streamed, as the yardstick for the
            // end stall.
            oneShot = harness.stallOf([&] { harness.setText(text); });
        }
        // qPrintable points into a temporary string that lives until the end of this statement, so
        // the two texts have to be built inside the call and not in a variable before it.
        std::printf("%-36s %9lld %12.1f %14.1f %14.1f  %s\n", testCase.name, qlonglong(text.size()), streamStall, endStall,
                    oneShot,
                    streamed.complete
                        ? qPrintable(QStringLiteral("%1 chunks in %2 s").arg(streamed.chunksHandedOver).arg(streamed.seconds, 0, 'f', 1))
                        : qPrintable(QStringLiteral("cut short after %1 chunks, %2 s").arg(streamed.chunksHandedOver).arg(streamed.seconds, 0, 'f', 1)));
        // Brings each line out at once, even into a pipe, so finished cases are not lost if a
        // later one hangs or crashes.
        std::fflush(stdout);
    }
    return 0;
}
