#pragma once

#include "platform/network/DirectUploader.h"

class QNetworkAccessManager;

// Uploads through the given manager: one PUT per chunk with Content-Range, each chunk read from
// disk as it is sent and retried with a doubling back-off. A chunk that gets no answer within the
// manager's transfer time-out counts as failed.
class ChunkedDirectUploader final : public DirectUploader
{
public:
    explicit ChunkedDirectUploader(QNetworkAccessManager &manager);

    void startUpload(const QUrl &uploadUrl, const QString &filePath, const DirectUploadOptions &options,
                     ProgressHandler progressHandler, CompletionHandler completionHandler) override;

private:
    QNetworkAccessManager &m_manager;
};
