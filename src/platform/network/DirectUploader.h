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
// from disk. The upload runs in the background on the GUI thread's event loop and owns itself;
// its failures are its own to log.
class DirectUploader
{
public:
    using ProgressHandler = std::function<void(const DirectUploadStatus &)>;

    virtual ~DirectUploader() = default;

    virtual void startUpload(const QUrl &uploadUrl, const QString &filePath, const DirectUploadOptions &options,
                             ProgressHandler progressHandler) = 0;
};
