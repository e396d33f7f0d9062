#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Loads one picture from a file or web address for an image view: from the shared cache when it
// is there, else read and decoded off the GUI thread, scaled to cover the size asked for. A load
// holds its loader weakly: a picture that arrives after the loader is gone is still cached.
// A failed load (no file, no network, no image) leaves the image null and caches nothing.
// An address that comes from the server is loaded as a web picture only: it must not read the
// user's files or reach other schemes.
class ImageLoader : public QObject
{
    Q_OBJECT

public:
    // Where a load may read from.
    enum class Sources { FilesAndWeb, WebOnly };

    explicit ImageLoader(QObject *parent = nullptr);
    ~ImageLoader() override;

    // Returns at once; a cached picture is set before it returns. An empty size keeps the picture's
    // own. An address outside the sources fails like a missing picture.
    void load(const QUrl &url, QSize size, Sources sources = Sources::FilesAndWeb);
    const QImage &image() const { return m_image; }

    // The picture decoded at the smallest size that covers `size` with its aspect ratio kept.
    static QImage decode(const QByteArray &data, QSize size);

signals:
    // After every load, also one that failed.
    void imageChanged();

private:
    static void decodeInBackground(QPointer<ImageLoader> loader, QUrl url, QSize size, QByteArray data, bool readFile);
    void setImage(const QImage &image);
    static QNetworkAccessManager &network();

    QImage m_image;
    QPointer<QNetworkReply> m_reply;
};
