/*
 * Stores the arguments of each upload, handlers included, without sending anything or calling a
 * handler; a test runs them later.
 */
#include "platform/network/fake/FakeDirectUploader.h"

void FakeDirectUploader::startUpload(const QUrl &uploadUrl, const QString &filePath,
                                     const DirectUploadOptions &options, ProgressHandler progressHandler,
                                     CompletionHandler completionHandler)
{
    m_uploads.append({uploadUrl, filePath, options, std::move(progressHandler), std::move(completionHandler)});
}
