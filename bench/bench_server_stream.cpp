// The streamed thread reply: 1 MB of mixed ASCII, CJK and emoji from the loopback backend through
// postThread to a handler that only counts. Reports characters handed over per second, at two sizes
// so that the growth can be read off as linear or not.
#include "AwaitTask.h"
#include "BenchServerEnvironment.h"
#include "LoopbackBackend.h"
#include "server/ServerAPI.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

QByteArray mixedText(qsizetype targetBytes)
{
    const QByteArray unit = QStringLiteral("Hello, world! 日本語のテキスト 😀👍🏽 e\u0301 ").toUtf8();
    QByteArray text;
    text.reserve(targetBytes + unit.size());
    while (text.size() < targetBytes)
        text += unit;
    return text;
}

void streamedReply(benchmark::State &state)
{
    LoopbackBackend backend;
    backend.listen();
    const QByteArray text = mixedText(state.range(0));
    ScriptedReply reply;
    reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")});
    for (qsizetype offset = 0; offset < text.size(); offset += 16 * 1024 + 1) // pieces split inside sequences
        reply.pieces.append({text.mid(offset, 16 * 1024 + 1), 0});
    reply.pieces.first().delayMs = 1; // sent chunked, piece by piece
    backend.script("POST", QStringLiteral("/api/threads"), reply);
    const BenchServerEnvironment environment(backend.baseAddress());
    const Message message{QUuid::createUuid(), MessageRole::User,
                          QList<MessageContentPart>{{MessageContentPart::Text{QStringLiteral("hi")}}}, std::nullopt, std::nullopt};

    qint64 characters = 0;
    for (auto _ : state) {
        awaitTask(ServerAPI::postThread({message}, std::nullopt, [&](const QString &character) {
            benchmark::DoNotOptimize(character.size());
            ++characters;
        }));
    }
    state.counters["characters_per_second"] = benchmark::Counter(double(characters), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(streamedReply)->Arg(256 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
