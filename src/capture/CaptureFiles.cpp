/*
 * Names capture files after the local time inside the Documents folder, clears the way for a new
 * one and re-encodes images as PNG. A capture goes through prepareCaptureFile(), which gets its
 * URL from timestampedFileURL(), and that in turn makes the folder through documentsDirectory().
 * documentsDirectory() ignores a failure to make the folder and still returns the path, while
 * createDocumentsDirectory() throws.
 */
#include "capture/CaptureFiles.h"

#include "capture/CompressionError.h"
#include "diagnostics/Log.h"
#include "diagnostics/TextError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace {

QString documentsPath()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return path.isEmpty() ? QDir::home().filePath(QStringLiteral("Documents")) : path;
}

} // namespace

QString documentsDirectory()
{
    const QString path = documentsPath();
    QDir().mkpath(path);
    return path;
}

void createDocumentsDirectory()
{
    const QString path = documentsPath();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    // A path that exists as something other than a folder may come back without an error code, so
    // the result is checked again and given the not-a-directory reason.
    if (!error && !QFileInfo(path).isDir())
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        throw TextError(QStringLiteral("Could not create the folder ") + path + QStringLiteral(": ")
                        + QString::fromLocal8Bit(error.message()));
}

QUrl timestampedFileURL(const QString &fileExtension, const QDateTime &at)
{
    // The parts are zero-padded and run from year down to second, so names sort by local time;
    // 09:05:03 ends in 090503.
    const QString name = at.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + u'.' + fileExtension;
    return QUrl::fromLocalFile(QDir(documentsDirectory()).filePath(name));
}

QUrl timestampedFileURL(const QString &fileExtension)
{
    return timestampedFileURL(fileExtension, QDateTime::currentDateTime());
}

QUrl prepareCaptureFile(const QString &fileExtension, const QString &kind, const QString &loggerCategory)
{
    const QUrl url = timestampedFileURL(fileExtension);
    Log::info(QStringLiteral("startCapture(filter:) %1 file will be saved to ").arg(kind) + url.toLocalFile(), loggerCategory);
    QFile existing(url.toLocalFile());
    if (existing.exists() && !existing.remove())
        Log::report(QStringLiteral("startCapture(filter:)") + QStringLiteral(" failed to delete old file: ") + existing.errorString(),
                    loggerCategory, false);
    return url;
}

void compressImage(const QUrl &source, const QUrl &destination)
{
    QImageReader reader(source.toLocalFile());
    const QImage image = reader.read();
    if (image.isNull())
        throw CompressionError(QStringLiteral("Failed to read image"));

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // Qt's PNG quality runs 0-100, higher meaning smaller; 0.8 of the scale as asked for.
        writer.setQuality(80);
        if (!writer.write(image) || png.isEmpty())
            throw CompressionError(QStringLiteral("Failed to compress image"));
    }

    // The PNG is complete in memory before the destination is opened, so source and destination
    // may be the same path. QSaveFile replaces the old file only at commit(); a failed open, a
    // short write or a failed commit leaves it as it was.
    QSaveFile file(destination.toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        throw TextError(QStringLiteral("Couldn't write \"%1\": %2").arg(destination.toLocalFile(), file.errorString()));
}
