/*
 * Starts one independent ChunkedUpload per call and keeps no track of it, so uploads may overlap.
 */
#include "platform/network/linux/ChunkedDirectUploader.h"

#include "platform/network/linux/ChunkedUpload.h"

ChunkedDirectUploader::ChunkedDirectUploader(QNetworkAccessManager &manager)
    : m_manager(manager)
{
}

void ChunkedDirectUploader::startUpload(const QUrl &uploadUrl, const QString &filePath,
                                        const DirectUploadOptions &options, ProgressHandler progressHandler,
                                        CompletionHandler completionHandler)
{
    auto *upload = new ChunkedUpload(m_manager, uploadUrl, filePath, options, std::move(progressHandler),
                                     std::move(completionHandler));
    // An unreadable file calls the completion handler from in here, before startUpload returns.
    upload->start();
}
