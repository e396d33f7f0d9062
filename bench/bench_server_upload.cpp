// Raw upload and chunked upload of a 200 MB file to corvane-devserver (its own process, bodies
// counted and discarded), each next to curl sending the same file to the same server. Reports the
// peak growth of resident memory during the upload and the throughput of each.
#include "AwaitTask.h"
#include "BenchServerEnvironment.h"
#include "platform/network/linux/ChunkedDirectUploader.h"
#include "server/ServerAPI.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// The product is computed in int and only then widened: 209,715,200 still fits, but a size of 2
// GiB or more needs a 64-bit operand in the multiplication.
constexpr qint64 fileSize = 200 * 1024 * 1024;
constexpr quint16 serverPort = 3917;

QString baseAddress()
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(serverPort);
}

// Written on the first call and shared by later ones, because both statics are initialized only
// once. The directory is declared before the path since the lambda needs it, and it removes the
// file when the program exits.
const QString &uploadFile()
{
    static QTemporaryDir directory;
    static const QString path = [] {
        const QString file = directory.filePath(QStringLiteral("recording.mp4"));
        QFile output(file);
        output.open(QIODevice::WriteOnly);
        const QByteArray block(1024 * 1024, 'v');
        // Whole blocks are written, 200 of them for this size. The size has to stay a multiple of
        // the block, or the file ends up longer than the fileSize that the throughput is computed
        // from.
        for (qint64 written = 0; written < fileSize; written += block.size())
            output.write(block);
        return file;
    }();
    return path;
}

// The growth is the largest of the iterations, while the bytes are summed over them: three
// iterations count as 600 MiB.
void report(benchmark::State &state, qint64 peakGrowth)
{
    state.counters["peak_growth_MB"] = double(peakGrowth) / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void rawUpload(benchmark::State &state)
{
    const BenchServerEnvironment environment(baseAddress());
    qint64 peakGrowth = 0;
    for (auto _ : state) {
        // VmHWM is a high-water mark that never falls by itself. Resetting it first ties the value
        // read after the upload to this iteration, and subtracting the resident size from before
        // leaves only the growth.
        resetPeakResident();
        const qint64 before = residentBytes("VmRSS");
        awaitTask(ServerAPI::postRawUpload(QUrl::fromLocalFile(uploadFile()), QStringLiteral("video/mp4"), {}));
        peakGrowth = qMax(peakGrowth, residentBytes("VmHWM") - before);
    }
    report(state, peakGrowth);
}

void chunkedUpload(benchmark::State &state)
{
    BenchServerEnvironment environment(baseAddress());
    // Declared after the environment, so it is destroyed first and the network manager it was
    // given outlives it.
    ChunkedDirectUploader uploader(environment.session.manager());
    qint64 peakGrowth = 0;
    int run = 0;
    for (auto _ : state) {
        resetPeakResident();
        const qint64 before = residentBytes("VmRSS");
        QEventLoop loop;
        // A target per run: the last chunk of a run may still be answered while the next begins.
        const QUrl target(baseAddress() + QStringLiteral("/upload/bench-") + QString::number(++run));
        // The upload reports its end through the last callback, which quits the loop below. An
        // empty failure means success; otherwise its text marks the benchmark as skipped.
        uploader.startUpload(target, uploadFile(), DirectUploadOptions{},
                             [](const DirectUploadStatus &) {},
                             [&](const std::optional<QString> &failure) {
                                 if (failure)
                                     state.SkipWithError(qPrintable(*failure));
                                 loop.quit();
                             });
        // The loop is the timer's context object, so a pending timeout is dropped when this
        // iteration's loop goes away and cannot fire into a later run.
        QTimer::singleShot(std::chrono::minutes(2), &loop, [&] {
            state.SkipWithError("the upload did not finish");
            loop.quit();
        });
        loop.exec();
        peakGrowth = qMax(peakGrowth, residentBytes("VmHWM") - before);
    }
    report(state, peakGrowth);
}

// No memory growth is reported here, as the upload happens in curl's process and not in this one.
// The method is given explicitly because -T alone would make curl send a PUT.
void curlUpload(benchmark::State &state, const QString &method, const QString &path)
{
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                            QStringLiteral("-X"), method, QStringLiteral("-H"),
                                            QStringLiteral("x-corvane-auth: bench-token"), QStringLiteral("-T"),
                                            uploadFile(), baseAddress() + path});
        // -1 waits without a time limit, so the iteration lasts exactly as long as curl does.
        curl.waitForFinished(-1);
        if (curl.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void curlRawUpload(benchmark::State &state)
{
    curlUpload(state, QStringLiteral("POST"), QStringLiteral("/api/raw-upload"));
}

void curlWholeFilePut(benchmark::State &state)
{
    curlUpload(state, QStringLiteral("PUT"), QStringLiteral("/upload/curl"));
}

} // namespace

// Real time is what counts in these four: the transfer is mostly waiting, and curl's work is done
// in another process, which this process's CPU time would leave out.
BENCHMARK(rawUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(curlRawUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(chunkedUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(curlWholeFilePut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QProcess server;
    // The server's messages reach the terminal through stderr, while its stdout stays captured for
    // the readiness check that follows.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(DEVSERVER_PATH), {QStringLiteral("--port"), QString::number(serverPort),
                                                  QStringLiteral("--discard-bodies")});
    // The first output of the server is taken as the sign that it is up. After ten seconds of
    // silence the run is given up.
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "corvane-devserver did not start\n");
        return 1;
    }
    // Creates the file now. Otherwise the first benchmark to ask for it would write 200 MB inside
    // its timed loop.
    uploadFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.terminate();
    server.waitForFinished();
    return 0;
}
