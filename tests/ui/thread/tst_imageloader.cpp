#include "ui/thread/CachingImage.h"
#include "ui/thread/ImageLoader.h"

#include <QImage>
#include <QPainter>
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
    void anotherSizeIsDecodedFromTheLoadedBytes();
    void imageViewScales_data();
    void imageViewScales();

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

// The preview of a thumbnail already shown asks for a size of its own: no second read.
void ImageLoaderTest::anotherSizeIsDecodedFromTheLoadedBytes()
{
    const QUrl url = writePng(QStringLiteral("preview.png"), QSize(800, 500), Qt::darkCyan);
    {
        ImageLoader thumbnail;
        QSignalSpy changed(&thumbnail, &ImageLoader::imageChanged);
        thumbnail.load(url, QSize(280, 188));
        QVERIFY(changed.wait());
    }
    QVERIFY(QFile::remove(url.toLocalFile()));
    ImageLoader preview;
    QSignalSpy changed(&preview, &ImageLoader::imageChanged);
    preview.load(url, QSize(1280, 960));
    QVERIFY(changed.wait());
    QCOMPARE(preview.image().size(), QSize(800, 500));
    QCOMPARE(preview.image().pixelColor(400, 250), QColor(Qt::darkCyan));
}

// What an image view paints, in a picture of its size: the placeholder and the loaded picture
// keep the rounded corners; the logo's stretch fills the bounds whatever the picture's shape.
void ImageLoaderTest::imageViewScales_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("scaling");
    QTest::addColumn<QPoint>("painted");
    QTest::addColumn<QPoint>("empty");
    QTest::newRow("placeholder") << false << int(CachingImage::Scaling::Fill) << QPoint(70, 47) << QPoint(0, 0);
    QTest::newRow("filled") << true << int(CachingImage::Scaling::Fill) << QPoint(70, 47) << QPoint(0, 0);
    QTest::newRow("fitted") << true << int(CachingImage::Scaling::Fit) << QPoint(70, 47) << QPoint(5, 47);
    QTest::newRow("stretched") << true << int(CachingImage::Scaling::Stretch) << QPoint(70, 2) << QPoint(0, 0);
}

void ImageLoaderTest::imageViewScales()
{
    QFETCH(bool, loaded);
    QFETCH(int, scaling);
    QFETCH(QPoint, painted);
    QFETCH(QPoint, empty);
    const QUrl url = loaded ? writePng(QStringLiteral("square.png"), QSize(200, 200), Qt::blue) : QUrl();
    struct ImageView : CachingImage
    {
        using CachingImage::componentComplete;
    } view;
    QSignalSpy loadedChanged(&view, &CachingImage::isLoadedChanged);
    view.setSize(QSizeF(140, 94));
    view.setRadius(5);
    view.setPlaceholderColor(Qt::red);
    view.setScaling(CachingImage::Scaling(scaling));
    view.setUrl(url);
    view.componentComplete();
    if (loaded && !view.isLoaded())
        QVERIFY(loadedChanged.wait());
    QImage picture(140, 94, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    view.paint(&painter);
    painter.end();
    QCOMPARE(picture.pixelColor(painted), loaded ? QColor(Qt::blue) : QColor(Qt::red));
    QCOMPARE(picture.pixelColor(empty).alpha(), 0);
}

QTEST_MAIN(ImageLoaderTest)
#include "tst_imageloader.moc"
