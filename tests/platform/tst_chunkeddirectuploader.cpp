/*
 * Uploads generated files to a loopback backend and checks the ranges sent, the bytes stored, the
 * progress reported and the failure texts. init() gives each test a new backend, new routes and a
 * new session, while the two temporary directories last for the whole run. upload() turns the
 * callback-driven transfer into a blocking call that returns the failure or nothing, and gathers
 * progress in m_progress for reportedBytes() to read afterwards.
 */
#include "DevelopmentRoutes.h"
#include "EndlessServer.h"
#include "EndlessServerThread.h"
#include "LoopbackBackend.h"
#include "platform/network/linux/ChunkedDirectUploader.h"
#include "platform/network/linux/QtNetworkSession.h"

#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class ChunkedDirectUploaderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_storage;
    QTemporaryDir m_files;
    // The routes are built on a reference to the backend, so they have to be destroyed before it.
    // Reverse declaration order does that here, and cleanup() follows the same order.
    std::unique_ptr<LoopbackBackend> m_backend;
    std::unique_ptr<DevelopmentRoutes> m_routes;
    std::unique_ptr<QtNetworkSession> m_session;
    QList<UploadProgress> m_progress;

    // 262144 bytes, which upload() sets in place of the much larger default, so that a small file
    // already spans several chunks.
    static constexpr qint64 chunk = 256 * 1024;

    // The fixed seed yields the same bytes for the same size on each run. Varied content makes a
    // chunk stored at the wrong offset visible when the files are compared.
    QString fileOf(qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        const QString path = m_files.filePath(QString::number(size) + QStringLiteral(".mp4"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Runs the upload to its end in the event loop; returns its failure, if any.
    std::optional<QString> upload(const QString &path, const QUrl &target)
    {
        DirectUploadOptions options;
        options.chunkSize = chunk;
        options.retryDelay = std::chrono::milliseconds(5);
        QEventLoop loop;
        bool ended = false;
        std::optional<QString> failure;
        // The uploader is a temporary that is gone when this statement ends, so the transfer must
        // carry on without it. The callbacks capture locals by reference, which holds because this
        // method returns only after the end has been reported.
        ChunkedDirectUploader(m_session->manager())
            .startUpload(target, path, options, [this](const DirectUploadStatus &status) { m_progress.append(*status.progress); },
                         [&](const std::optional<QString> &result) {
                             failure = result;
                             ended = true;
                             loop.quit();
                         });
        // The end may be reported before startUpload() returns. quit() has no effect on a loop
        // that is not running yet, so without this flag exec() would then wait forever.
        if (!ended)
            loop.exec();
        return failure;
    }

    std::optional<QString> upload(const QString &path)
    {
        return upload(path, m_backend->url(QStringLiteral("/upload/capture-1")));
    }

    QList<qint64> reportedBytes() const
    {
        QList<qint64> completed;
        for (const UploadProgress &progress : m_progress)
            completed.append(progress.completedUnitCount);
        return completed;
    }

    // A recording that is missing or cannot be opened reads as empty, which shows up as a mismatch
    // in the comparison.
    QByteArray stored()
    {
        QFile file(m_storage.filePath(QStringLiteral("recordings/capture-1.mp4")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void init()
    {
        m_progress.clear();
        m_backend = std::make_unique<LoopbackBackend>();
        QVERIFY(m_backend->listen());
        m_routes = std::make_unique<DevelopmentRoutes>(*m_backend, DevelopmentRoutes::Options{m_storage.path(), 4, 0, true});
        m_session = std::make_unique<QtNetworkSession>();
    }
    // The storage directory is shared by all tests and they upload under the same name, so the
    // recording is removed to keep one test from comparing against another's bytes.
    void cleanup()
    {
        m_session.reset();
        m_routes.reset();
        m_backend.reset();
        QFile::remove(m_storage.filePath(QStringLiteral("recordings/capture-1.mp4")));
    }

    void defaultsAreEightMebibyteChunksAndThreeRetries()
    {
        QCOMPARE(DirectUploadOptions().chunkSize, 8 * 1024 * 1024);
        // upload() leaves this default alone, so the retry tests below rely on it: three retries
        // make four attempts for a chunk.
        QCOMPARE(DirectUploadOptions().maxRetriesPerChunk, 3);
    }

    void uploadsTheFileInRangedChunks()
    {
        const qint64 size = 2 * chunk + 1000;
        const QString path = fileOf(size);
        QCOMPARE(upload(path), std::nullopt);
        QCOMPARE(m_routes->receivedUploadBytes(QStringLiteral("capture-1")), size);

        QStringList ranges;
        for (const RecordedRequest &request : m_backend->requests(QByteArrayLiteral("PUT"), QStringLiteral("/upload/capture-1")))
            ranges.append(QString::fromLatin1(request.header("Content-Range")));
        // The size is 2 * 262144 + 1000 = 525288 bytes. Range ends are inclusive, so the last
        // chunk starts at 524288 and ends at 525287, one below the size.
        QCOMPARE(ranges, (QStringList{QStringLiteral("bytes 0-262143/525288"), QStringLiteral("bytes 262144-524287/525288"),
                                      QStringLiteral("bytes 524288-525287/525288")}));
        QCOMPARE(stored(), contents(path));
        // Progress moves only when the service has acknowledged a chunk.
        QCOMPARE(reportedBytes(), (QList<qint64>{0, chunk, 2 * chunk, size}));
        for (const UploadProgress &progress : std::as_const(m_progress))
            QCOMPARE(progress.totalUnitCount, size);
    }

    void retriesARefusedChunk()
    {
        const qint64 size = chunk + 10;
        const QString path = fileOf(size);
        // Three refusals use up all the retries, so the first chunk gets through on its fourth and
        // last attempt.
        m_routes->failNextChunks(3, 503);
        QCOMPARE(upload(path), std::nullopt);
        QCOMPARE(m_routes->receivedUploadBytes(QStringLiteral("capture-1")), size);
        // Four requests for the first chunk and one for the remaining 10 bytes.
        QCOMPARE(m_backend->requests().size(), 5);
        QCOMPARE(stored(), contents(path));
    }

    // The cause column picks a branch in the test, where "silent" is the one that falls through to
    // the last else.
    void givesUpAfterThreeRetries_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << QStringLiteral("refused")
                                 << QStringLiteral("The chunk at byte 0 failed 4 times, last with status 500");
        QTest::newRow("server gone") << QStringLiteral("gone")
                                     << QStringLiteral("The chunk at byte 0 failed 4 times, last with Connection refused");
        QTest::newRow("never answered") << QStringLiteral("silent")
                                        << QStringLiteral("The chunk at byte 0 failed 4 times, last with no answer within 0.1 s");
        QTest::newRow("answer without end") << QStringLiteral("endless")
                                            << QStringLiteral("The chunk at byte 0 failed 4 times, last with an answer larger than 1 MiB");
    }
    void givesUpAfterThreeRetries()
    {
        QFETCH(QString, cause);
        QFETCH(QString, failure);
        const QString path = fileOf(chunk);
        QUrl target = m_backend->url(QStringLiteral("/upload/capture-1"));
        std::unique_ptr<EndlessServer> endless;
        if (cause == u"endless") {
            endless = std::make_unique<EndlessServer>(200);
            target = QUrl(endless->baseAddress() + QStringLiteral("/upload/capture-1"));
        } else if (cause == u"refused") {
            m_routes->failNextChunks(100, 500);
        } else if (cause == u"gone") {
            // The target was worked out above while the backend still existed, so it names a port
            // on which nothing listens any more.
            m_routes.reset();
            m_backend.reset();
        } else {
            ScriptedReply silent = ScriptedReply::text(200, "");
            silent.headDelayMs = 60'000;
            m_backend->script("PUT", QStringLiteral("/upload/capture-1"), silent);
            // The 100 ms limit gives the "0.1 s" in the expected text; the scripted delay of a
            // minute lies far beyond it.
            m_session->setRequestTimeout(100);
        }

        QCOMPARE(upload(path, target), std::optional<QString>(failure));
        // The single zero is the report made at the start. No chunk was acknowledged, so nothing
        // may follow it.
        QCOMPARE(reportedBytes(), QList<qint64>{0});
        QCOMPARE(contents(path).size(), chunk); // the recording stays
        // The count applies only where this backend got the requests: in the "gone" case it no
        // longer exists, and in the "endless" case another server was the target.
        if (m_backend && !endless)
            QCOMPARE(m_backend->requests().size(), 4);
    }

    // The answer's bound must hold in Qt's network thread too, while this thread is too busy to read.
    void anUnreadAnswerStaysBoundedWhileTheAppIsBusy()
    {
        const QString path = fileOf(chunk);
        EndlessServerThread endless(200);
        ChunkedDirectUploader uploader(m_session->manager());
        // With the default chunk size of 8 MiB the 256 KiB file leaves as a single chunk. The
        // callbacks are empty because the test watches the server and not the upload's end.
        uploader.startUpload(QUrl(endless.server().baseAddress() + QStringLiteral("/upload/capture-1")), path,
                             DirectUploadOptions(), [](const DirectUploadStatus &) {}, [](const std::optional<QString> &) {});
        QTRY_VERIFY(endless.server().received() > chunk); // the whole chunk has left
        // The expected answer is no: although the server never stops sending, far less than 256
        // MiB may be taken from it during the wait.
        QVERIFY(!endless.server().waitUntilTaken(256 * 1024 * 1024, 3000));
    }

    void missingFileSendsNothing()
    {
        const QString path = m_files.filePath(QStringLiteral("gone.mp4"));
        // The file was never created, so the failure has to come from reading it, before any
        // request goes out.
        QCOMPARE(upload(path), std::optional<QString>(QStringLiteral("Cannot read ") + path));
        QVERIFY(m_backend->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ChunkedDirectUploaderTest)
#include "tst_chunkeddirectuploader.moc"
