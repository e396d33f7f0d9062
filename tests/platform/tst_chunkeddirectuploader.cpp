#include "DevelopmentRoutes.h"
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
    std::unique_ptr<LoopbackBackend> m_backend;
    std::unique_ptr<DevelopmentRoutes> m_routes;
    std::unique_ptr<QtNetworkSession> m_session;
    QList<UploadProgress> m_progress;

    static constexpr qint64 chunk = 256 * 1024;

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

    void upload(const QString &path)
    {
        DirectUploadOptions options;
        options.chunkSize = chunk;
        options.retryDelay = std::chrono::milliseconds(5);
        ChunkedDirectUploader(m_session->manager())
            .startUpload(m_backend->url(QStringLiteral("/upload/capture-1")), path, options,
                         [this](const DirectUploadStatus &status) { m_progress.append(*status.progress); });
    }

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
        QCOMPARE(DirectUploadOptions().maxRetriesPerChunk, 3);
    }

    void uploadsTheFileInRangedChunks()
    {
        const qint64 size = 2 * chunk + 1000;
        const QString path = fileOf(size);
        upload(path);
        QTRY_COMPARE(m_routes->receivedUploadBytes(QStringLiteral("capture-1")), size);
        QTRY_COMPARE(m_progress.last().completedUnitCount, size);

        QStringList ranges;
        for (const RecordedRequest &request : m_backend->requests(QByteArrayLiteral("PUT"), QStringLiteral("/upload/capture-1")))
            ranges.append(QString::fromLatin1(request.header("Content-Range")));
        QCOMPARE(ranges, (QStringList{QStringLiteral("bytes 0-262143/525288"), QStringLiteral("bytes 262144-524287/525288"),
                                      QStringLiteral("bytes 524288-525287/525288")}));
        QCOMPARE(stored(), contents(path));
        for (qsizetype index = 1; index < m_progress.size(); ++index) {
            QVERIFY(m_progress[index].completedUnitCount >= m_progress[index - 1].completedUnitCount);
            QCOMPARE(m_progress[index].totalUnitCount, size);
        }
    }

    void retriesARefusedChunk()
    {
        const qint64 size = chunk + 10;
        const QString path = fileOf(size);
        m_routes->failNextChunks(3, 503);
        upload(path);
        QTRY_COMPARE(m_routes->receivedUploadBytes(QStringLiteral("capture-1")), size);
        QCOMPARE(m_backend->requests().size(), 5);
        QCOMPARE(stored(), contents(path));
    }

    void givesUpAfterThreeRetries()
    {
        m_routes->failNextChunks(100, 500);
        upload(fileOf(chunk));
        QTRY_COMPARE(m_backend->requests().size(), 4);
        QTest::qWait(100);
        QCOMPARE(m_backend->requests().size(), 4);
        QCOMPARE(m_routes->receivedUploadBytes(QStringLiteral("capture-1")), 0);
    }

    void missingFileSendsNothing()
    {
        upload(m_files.filePath(QStringLiteral("gone.mp4")));
        QTest::qWait(50);
        QVERIFY(m_backend->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ChunkedDirectUploaderTest)
#include "tst_chunkeddirectuploader.moc"
