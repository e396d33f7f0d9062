#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

// Where captures go: "<Documents>/yyyyMMdd_HHmmss.<extension>" at the current local time. Touches
// no file; two captures begun within one second get the same URL.
QUrl timestampedFileURL(const QString &fileExtension);
// The same rule for a given moment.
QUrl timestampedFileURL(const QString &fileExtension, const QDateTime &at);

// The file of a capture about to begin: logs where its `kind` ("video", "image") goes and removes
// a file that an earlier capture of the same second left there, reporting when that fails.
QUrl prepareCaptureFile(const QString &fileExtension, const QString &kind, const QString &loggerCategory);

// The user's Documents folder, created when it is missing (the capture callers have no failure
// path for a missing folder).
QString documentsDirectory();
// Makes the user's Documents folder when it is missing. Throws TextError naming the folder and the
// reason when it cannot be made (a file in its place, no permission).
void createDocumentsDirectory();

// Re-encodes the image at `source` as PNG into `destination`, replacing a file there. Throws
// CompressionError when the source is no image or cannot be encoded, TextError when the destination
// cannot be written.
void compressImage(const QUrl &source, const QUrl &destination);
