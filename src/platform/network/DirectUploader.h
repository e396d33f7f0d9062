#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// How far an upload has come, in bytes.
struct UploadProgress
{
    qint64 completedUnitCount = 0;
    qint64 totalUnitCount = 0;
};

// One progress report of an upload.
struct DirectUploadStatus
{
    std::optional<UploadProgress> progress;
};

struct DirectUploadOptions
{
    qint64 chunkSize = 8 * 1024 * 1024;
    int maxRetriesPerChunk = 3;
    // The wait before the first retry of a chunk; it doubles with each further retry.
    std::chrono::milliseconds retryDelay{1000};
};

// Uploads a local file in chunks to a video-upload address (PUT with Content-Range), streaming it
// from disk. The upload runs in the background on the GUI thread's event loop and owns itself.
// Progress counts the bytes that the service has acknowledged; the file is never touched.
class DirectUploader
{
public:
    using ProgressHandler = std::function<void(const DirectUploadStatus &)>;
    // Called once when the upload ends: without a text when every byte was acknowledged, with the
    // reason otherwise (a chunk refused on every retry, no server, no answer in time).
    using CompletionHandler = std::function<void(const std::optional<QString> &failure)>;

    virtual ~DirectUploader() = default;

    virtual void startUpload(const QUrl &uploadUrl, const QString &filePath, const DirectUploadOptions &options,
                             ProgressHandler progressHandler, CompletionHandler completionHandler) = 0;
};
