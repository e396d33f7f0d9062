#pragma once

#include "platform/network/DirectUploader.h"

#include <QList>

// Records the uploads it is asked to start; a test drives their progress through the handler.
class FakeDirectUploader final : public DirectUploader
{
public:
    struct StartedUpload
    {
        QUrl uploadUrl;
        QString filePath;
        DirectUploadOptions options;
        ProgressHandler progressHandler;
        CompletionHandler completionHandler;
    };

    void startUpload(const QUrl &uploadUrl, const QString &filePath, const DirectUploadOptions &options,
                     ProgressHandler progressHandler, CompletionHandler completionHandler) override;

    const QList<StartedUpload> &startedUploads() const { return m_uploads; }

private:
    QList<StartedUpload> m_uploads;
};
