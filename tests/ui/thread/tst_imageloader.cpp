/*
 * Tests the asynchronous ImageLoader and the CachingImage item that paints a picture. Pictures are
 * solid-coloured PNG files in a temporary directory or replies from local servers, so one pixel is
 * enough to recognise them. A load announces its end through imageChanged, on failure too, where
 * the image stays null. Loaded pictures outlive the loader that fetched them, so tests that need
 * an uncached picture use a file name of their own.
 */
#include "EndlessServer.h"
#include "EndlessServerThread.h"
#include "LoopbackBackend.h"
#include "ui/thread/CachingImage.h"
#include "ui/thread/ImageLoader.h"

#include <QBuffer>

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
    void webOnlyRefusesEveryOtherScheme_data();
    void webOnlyRefusesEveryOtherScheme();
    void webOnlyLoadsAWebPicture();
    void aPictureWithoutEndFails();
    void aPictureWithoutEndStaysBoundedWhileTheAppIsBusy();
    void anotherSizeIsDecodedFromTheLoadedBytes();
    void imageViewScales_data();
    void imageViewScales();

private:
    // Writes over a file of the same name and returns its file URL.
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
        // Destroyed at the end of this block, so what the second loader finds cannot belong to the
        // first.
        ImageLoader first;
        QSignalSpy changed(&first, &ImageLoader::imageChanged);
        first.load(url, QSize(50, 50));
        QVERIFY(changed.wait());
    }
    // With the file gone, only the cache can still supply the picture.
    QVERIFY(QFile::remove(url.toLocalFile()));
    ImageLoader second;
    second.load(url, QSize(50, 50));
    // No wait for a signal here: a cached picture has to be there as soon as load() returns.
    QCOMPARE(second.image().size(), QSize(50, 50));
    QCOMPARE(second.image().pixelColor(0, 0), QColor(Qt::blue));
}

void ImageLoaderTest::failedLoadsLeaveNoImageAndAreTriedAgain_data()
{
    // Empty content means that no file is written at all.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("not an image") << QByteArray("<html>404</html>");
}

void ImageLoaderTest::failedLoadsLeaveNoImageAndAreTriedAgain()
{
    QFETCH(QByteArray, content);
    // The row's name goes into the file name, so the rows do not share a URL.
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
    // A failure is announced by the same signal as a success; only the null image tells them
    // apart.
    QVERIFY(changed.wait());
    QVERIFY(loader.image().isNull());

    // A valid picture takes the place of the broken one under the same URL and size, so a
    // remembered failure would show.
    QFile::remove(path);
    writePng(QFileInfo(path).fileName(), QSize(10, 10), Qt::green);
    loader.load(url, QSize(10, 10));
    QVERIFY(loader.image().isNull()); // nothing was cached for the failure
    QVERIFY(changed.wait());
    QCOMPARE(loader.image().pixelColor(5, 5), QColor(Qt::green));
}

void ImageLoaderTest::aDiscardedLoaderIsNotKeptAlive()
{
    // Large, so that the decode is likely to be still running when the loader is deleted.
    const QUrl url = writePng(QStringLiteral("discarded.png"), QSize(2000, 2000), Qt::yellow);
    QPointer<ImageLoader> loader = new ImageLoader;
    loader->load(url, QSize(40, 40));
    // Deleted with its load outstanding; the completion has to cope with an owner that is gone.
    delete loader.data();
    QVERIFY(loader.isNull());
    // The decode finishes without its owner; a later view finds the picture.
    ImageLoader later;
    QSignalSpy changed(&later, &ImageLoader::imageChanged);
    later.load(url, QSize(40, 40));
    // Either outcome is fine. If the abandoned decode has already filled the cache, the picture is
    // there at once and waiting for a further signal would time out.
    if (later.image().isNull())
        QVERIFY(changed.wait());
    QCOMPARE(later.image().size(), QSize(40, 40));
}

// An address from the server (an integration's logo) must not read the user's files or reach
// other schemes, not even a picture already cached from a file.
void ImageLoaderTest::webOnlyRefusesEveryOtherScheme_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("cachedFirst");
    const QUrl file = writePng(QStringLiteral("private.png"), QSize(8, 8), Qt::red);
    // Comes before the cached row on purpose of coverage: in a full run the file is not in the
    // cache until the next row loads it.
    QTest::newRow("file") << file << false;
    QTest::newRow("file already cached") << file << true;
    QTest::newRow("qrc") << QUrl(QStringLiteral("qrc:/icons/logo.png")) << false;
    QTest::newRow("data") << QUrl(QStringLiteral("data:image/png;base64,iVBORw0KGgo=")) << false;
    QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/logo.png")) << false;
    QTest::newRow("relative") << QUrl(QStringLiteral("logo.png")) << false;
}

void ImageLoaderTest::webOnlyRefusesEveryOtherScheme()
{
    QFETCH(QUrl, url);
    QFETCH(bool, cachedFirst);
    if (cachedFirst) {
        ImageLoader earlier;
        QSignalSpy changed(&earlier, &ImageLoader::imageChanged);
        // Loaded without the restriction, which puts the file's picture in the cache. The
        // restricted load below must check the scheme before it looks there.
        earlier.load(url, QSize(8, 8));
        QVERIFY(changed.wait());
        QVERIFY(!earlier.image().isNull());
    }
    ImageLoader loader;
    QSignalSpy changed(&loader, &ImageLoader::imageChanged);
    loader.load(url, QSize(8, 8), ImageLoader::Sources::WebOnly);
    // The event loop has not run since load(), so the signal must have been emitted inside that
    // call.
    QCOMPARE(changed.size(), 1); // refused at once
    QVERIFY(loader.image().isNull());
    QVERIFY(!changed.wait(200)); // and nothing arrives later
}

void ImageLoaderTest::webOnlyLoadsAWebPicture()
{
    QImage image(QSize(20, 10), QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    // Encodes the picture straight into the byte array, which then serves as the body of the
    // reply.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    LoopbackBackend backend;
    QVERIFY(backend.listen());
    backend.script("GET", QStringLiteral("/logo.png"), ScriptedReply::text(200, png, "image/png"));

    ImageLoader loader;
    QSignalSpy changed(&loader, &ImageLoader::imageChanged);
    loader.load(backend.url(QStringLiteral("/logo.png")), QSize(20, 10), ImageLoader::Sources::WebOnly);
    QVERIFY(changed.wait());
    QCOMPARE(loader.image().pixelColor(5, 5), QColor(Qt::darkGreen));
}

void ImageLoaderTest::aPictureWithoutEndFails()
{
    EndlessServer endless(200);
    ImageLoader loader;
    QSignalSpy changed(&loader, &ImageLoader::imageChanged);
    loader.load(QUrl(endless.baseAddress() + QStringLiteral("/logo.png")), QSize(18, 18), ImageLoader::Sources::WebOnly);
    // The minute is only an upper bound: the wait ends as soon as the loader gives up on the
    // endless reply.
    QVERIFY(changed.wait(60'000));
    QVERIFY(loader.image().isNull());
}

// Held to the picture limit in Qt's network thread too, while this thread is too busy to look.
void ImageLoaderTest::aPictureWithoutEndStaysBoundedWhileTheAppIsBusy()
{
    // The server runs in a thread of its own, so it goes on sending while this one is blocked.
    EndlessServerThread endless(200);
    ImageLoader loader;
    QSignalSpy changed(&loader, &ImageLoader::imageChanged);
    loader.load(QUrl(endless.server().baseAddress() + QStringLiteral("/logo.png")), QSize(18, 18), ImageLoader::Sources::WebOnly);
    // Lets the event loop run until the first bytes have been taken, so the transfer is under way
    // before this thread stops handling events.
    QTRY_VERIFY(endless.server().taken() > 0);
    // Expected to fail: during the two seconds less than 256 MiB may be taken from the server.
    // Without a bound on the network side, the reply would pile up unread.
    QVERIFY(!endless.server().waitUntilTaken(256 * 1024 * 1024, 2000));
    // Once events are handled again, the loader gets to report the failure.
    QVERIFY(changed.wait(60'000));
    QVERIFY(loader.image().isNull());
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
    // Nothing can be read from the file any more, so the second size has to come from bytes kept
    // by the first load.
    QVERIFY(QFile::remove(url.toLocalFile()));
    ImageLoader preview;
    QSignalSpy changed(&preview, &ImageLoader::imageChanged);
    preview.load(url, QSize(1280, 960));
    // Unlike a repeat at the same size, a new size still has to be decoded, so the picture arrives
    // with a signal.
    QVERIFY(changed.wait());
    // A picture smaller than the requested 1280 × 960 keeps its own size and is not enlarged. It
    // cannot be the thumbnail either, which was decoded for 280 × 188.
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
    // The view is 140 × 94 with a corner radius of 5, so (70, 47) is its centre and (0, 0) lies
    // outside the rounded corner.
    QTest::newRow("placeholder") << false << int(CachingImage::Scaling::Fill) << QPoint(70, 47) << QPoint(0, 0);
    QTest::newRow("filled") << true << int(CachingImage::Scaling::Fill) << QPoint(70, 47) << QPoint(0, 0);
    // A square fitted into 140 × 94 becomes 94 × 94 and is centred from x = 23 to 117, which
    // leaves (5, 47) unpainted.
    QTest::newRow("fitted") << true << int(CachingImage::Scaling::Fit) << QPoint(70, 47) << QPoint(5, 47);
    // Near the top edge but still inside the bounds; the corner stays empty here as well.
    QTest::newRow("stretched") << true << int(CachingImage::Scaling::Stretch) << QPoint(70, 2) << QPoint(0, 0);
}

void ImageLoaderTest::imageViewScales()
{
    QFETCH(bool, loaded);
    QFETCH(int, scaling);
    QFETCH(QPoint, painted);
    QFETCH(QPoint, empty);
    const QUrl url = loaded ? writePng(QStringLiteral("square.png"), QSize(200, 200), Qt::blue) : QUrl();
    // Makes componentComplete() callable from the test, since no QML engine creates this item and
    // calls it.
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
    // Called after the properties are set, in the order a QML engine would follow.
    view.componentComplete();
    // The rows share one file name, so a later row may find the picture already loaded and would
    // otherwise wait for a signal that has passed.
    if (loaded && !view.isLoaded())
        QVERIFY(loadedChanged.wait());
    QImage picture(140, 94, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this the alpha check at the empty point
    // would be meaningless.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Painted directly into the image, so no window or scene is needed.
    view.paint(&painter);
    painter.end();
    QCOMPARE(picture.pixelColor(painted), loaded ? QColor(Qt::blue) : QColor(Qt::red));
    QCOMPARE(picture.pixelColor(empty).alpha(), 0);
}

QTEST_MAIN(ImageLoaderTest)
#include "tst_imageloader.moc"
