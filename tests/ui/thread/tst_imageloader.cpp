#include "ui/thread/ImageLoader.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class ImageLoaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_directory.isValid()); }
    void decodesAFileScaledToCoverTheSize();
    void servesALoadedPictureFromTheCacheAtOnce();
    void failedLoadsLeaveNoImageAndAreTriedAgain_data();
    void failedLoadsLeaveNoImageAndAreTriedAgain();
    void aDiscardedLoaderIsNotKeptAlive();

private:
    QUrl writePng(const QString &name, QSize size, QColor color)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = m_directory.filePath(name);
        image.save(path, "PNG");
        return QUrl::fromLocalFile(path);
    }

    QTemporaryDir m_directory;
};

void ImageLoaderTest::decodesAFileScaledToCoverTheSize()
{
    const QUrl url = writePng(QStringLiteral("wide.png"), QSize(800, 300), Qt::red);
    ImageLoader loader;
    QSignalSpy changed(&loader, &ImageLoader::imageChanged);
    loader.load(url, QSize(280, 188));
    QVERIFY(loader.image().isNull()); // decoded off the GUI thread
    QVERIFY(changed.wait());
    // Covers 280 × 188 with the aspect ratio kept: the height decides.
    QCOMPARE(loader.image().size(), QSize(501, 188));
    QCOMPARE(loader.image().pixelColor(10, 10), QColor(Qt::red));
}

void ImageLoaderTest::servesALoadedPictureFromTheCacheAtOnce()
{
    const QUrl url = writePng(QStringLiteral("cached.png"), QSize(100, 100), Qt::blue);
    {
        ImageLoader first;
        QSignalSpy changed(&first, &ImageLoader::imageChanged);
        first.load(url, QSize(50, 50));
        QVERIFY(changed.wait());
    }
    QVERIFY(QFile::remove(url.toLocalFile()));
    ImageLoader second;
    second.load(url, QSize(50, 50));
    QCOMPARE(second.image().size(), QSize(50, 50));
    QCOMPARE(second.image().pixelColor(0, 0), QColor(Qt::blue));
}

void ImageLoaderTest::failedLoadsLeaveNoImageAndAreTriedAgain_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("not an image") << QByteArray("<html>404</html>");
}

void ImageLoaderTest::failedLoadsLeaveNoImageAndAreTriedAgain()
{
    QFETCH(QByteArray, content);
    const QString path = m_directory.filePath(QStringLiteral("broken-%1.png").arg(QTest::currentDataTag()));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QUrl url = QUrl::fromLocalFile(path);
    ImageLoader loader;
    QSignalSpy changed(&loader, &ImageLoader::imageChanged);
    loader.load(url, QSize(10, 10));
    QVERIFY(changed.wait());
    QVERIFY(loader.image().isNull());

    QFile::remove(path);
    writePng(QFileInfo(path).fileName(), QSize(10, 10), Qt::green);
    loader.load(url, QSize(10, 10));
    QVERIFY(loader.image().isNull()); // nothing was cached for the failure
    QVERIFY(changed.wait());
    QCOMPARE(loader.image().pixelColor(5, 5), QColor(Qt::green));
}

void ImageLoaderTest::aDiscardedLoaderIsNotKeptAlive()
{
    const QUrl url = writePng(QStringLiteral("discarded.png"), QSize(2000, 2000), Qt::yellow);
    QPointer<ImageLoader> loader = new ImageLoader;
    loader->load(url, QSize(40, 40));
    delete loader.data();
    QVERIFY(loader.isNull());
    // The decode finishes without its owner; a later view finds the picture.
    ImageLoader later;
    QSignalSpy changed(&later, &ImageLoader::imageChanged);
    later.load(url, QSize(40, 40));
    if (later.image().isNull())
        QVERIFY(changed.wait());
    QCOMPARE(later.image().size(), QSize(40, 40));
}

QTEST_MAIN(ImageLoaderTest)
#include "tst_imageloader.moc"
