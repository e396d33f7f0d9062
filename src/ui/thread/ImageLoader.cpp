/*
 * Looks for a picture in the cheapest place first: the decoded image in the cache, then its bytes
 * in the cache, then the file or the network. Bytes from anywhere go through decodeInBackground(),
 * which decodes on a pool thread, fills the cache and posts the result back to the application's
 * thread. setImage() takes the result, a null image meaning failure.
 */
#include "ui/thread/ImageLoader.h"

#include "platform/network/ReplyReadBuffer.h"
#include "ui/thread/ImageCache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

constexpr qint64 pictureLimitBytes = 64 * 1024 * 1024;
constexpr qint64 pictureReadBufferBytes = 1024 * 1024;
constexpr const char *tooLargeProperty = "corvanePictureTooLarge";

} // namespace

ImageLoader::ImageLoader(QObject *parent) : QObject(parent) {}

ImageLoader::~ImageLoader()
{
    if (m_reply)
        m_reply->abort();
}

QNetworkAccessManager &ImageLoader::network()
{
    // Shared by all loaders. As a child of qApp it is destroyed with the application object, not
    // later among the statics, so the first call must come after that object exists.
    static QNetworkAccessManager *manager = new QNetworkAccessManager(qApp);
    return *manager;
}

void ImageLoader::load(const QUrl &url, QSize size, Sources sources)
{
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    const bool file = url.isLocalFile() || url.scheme() == u"qrc";
    if (m_reply) // the newer load replaces the one still running
        m_reply->abort();
    if (!web && (sources == Sources::WebOnly || !file)) {
        setImage({});
        return;
    }
    if (const std::optional<QImage> cached = ImageCache::shared().find(url, size)) {
        setImage(*cached);
        return;
    }
    QPointer<ImageLoader> self(this);
    // Loaded before for another size: decoded again, without a new request.
    if (std::optional<QByteArray> data = ImageCache::shared().findData(url)) {
        decodeInBackground(self, url, size, std::move(*data), false);
        return;
    }
    if (file) {
        decodeInBackground(self, url, size, {}, true);
        return;
    }
    QNetworkReply *reply = network().get(QNetworkRequest(url));
    m_reply = reply;
    // A picture larger than any real one would only take memory: it fails like a broken one. Its
    // bytes are taken as they come, so that the network thread holds no more than its read buffer.
    boundReadBuffer(*reply, pictureReadBufferBytes);
    auto picture = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, picture] {
        // The abort below is only queued, so more bytes can arrive before it; they are dropped.
        if (reply->property(tooLargeProperty).toBool()) {
            reply->skip(reply->bytesAvailable());
            return;
        }
        *picture += reply->readAll();
        if (picture->size() > pictureLimitBytes) {
            // An abort for size ends with the same error as one for a newer load; this mark lets
            // the finished handler tell them apart and clear the picture.
            reply->setProperty(tooLargeProperty, true);
            picture->clear();
            // Queued because abort() emits finished() directly, which would run that handler
            // inside this one.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    // With the reply as context, and not the loader, this runs and frees the reply even when the
    // loader is gone.
    connect(reply, &QNetworkReply::finished, reply, [self, reply, url, size, picture] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            // A cancelled load was replaced by a newer one, which sets the picture.
            if (self && (reply->error() != QNetworkReply::OperationCanceledError || reply->property(tooLargeProperty).toBool()))
                self->setImage({});
            return;
        }
        decodeInBackground(self, url, size, *picture + reply->readAll(), false);
    });
}

void ImageLoader::decodeInBackground(QPointer<ImageLoader> loader, QUrl url, QSize size, QByteArray data, bool readFile)
{
    QThreadPool::globalInstance()->start([loader, url, size, data = std::move(data), readFile]() mutable {
        if (readFile) {
            // The resource qrc:/a.png is opened as :/a.png. A file that cannot be opened leaves no
            // data, which decodes to a null image.
            QFile file(url.isLocalFile() ? url.toLocalFile() : QLatin1Char(':') + url.path());
            data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        const QImage image = decode(data, size);
        if (!image.isNull()) {
            ImageCache::shared().insertData(url, data);
            ImageCache::shared().insert(url, size, image);
        }
        // The loader may be destroyed during the decoding, so it is tested and used on the
        // application's thread, not here.
        QMetaObject::invokeMethod(qApp, [loader, image] {
            if (loader)
                loader->setImage(image);
        }, Qt::QueuedConnection);
    });
}

QImage ImageLoader::decode(const QByteArray &data, QSize size)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !size.isEmpty()) {
        // The larger ratio wins, so that the result covers the asked size: 4000x3000 for 400x400
        // takes 0.133 over 0.1 and gives 533x400. The cap of 1 keeps small pictures from being
        // enlarged.
        const double scale = qMin(1.0, qMax(double(size.width()) / full.width(), double(size.height()) / full.height()));
        reader.setScaledSize(QSize(qMax(1, qRound(full.width() * scale)), qMax(1, qRound(full.height() * scale))));
    }
    QImage image = reader.read();
    // Done here, off the application's thread, as QPainter draws this format without converting it
    // at each paint.
    if (!image.isNull())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

void ImageLoader::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
}
