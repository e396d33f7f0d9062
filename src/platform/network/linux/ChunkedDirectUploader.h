#pragma once

#include "platform/network/DirectUploader.h"

class QNetworkAccessManager;

// Uploads through the given manager: one PUT per chunk with Content-Range, each chunk read from
// disk as it is sent and retried with a doubling back-off.
class ChunkedDirectUploader final : public DirectUploader
{
public:
    explicit ChunkedDirectUploader(QNetworkAccessManager &manager);

    void startUpload(const QUrl &uploadUrl, const QString &filePath, const DirectUploadOptions &options,
                     ProgressHandler progressHandler) override;

private:
    QNetworkAccessManager &m_manager;
};
