#pragma once

#include "platform/network/DirectUploader.h"

#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

// One running chunked upload. It reports how it ended and deletes itself when the file is up or a
// chunk has failed for good, and goes with its network manager (then without a report).
class ChunkedUpload final : public QObject
{
    Q_OBJECT

public:
    ChunkedUpload(QNetworkAccessManager &manager, QUrl uploadUrl, QString filePath, DirectUploadOptions options,
                  DirectUploader::ProgressHandler progressHandler, DirectUploader::CompletionHandler completionHandler);

    void start();

private:
    void sendChunk();
    void chunkFinished(QNetworkReply *reply);
    void fail(const QString &reason);
    void succeed();
    void report(qint64 completed);

    QNetworkAccessManager &m_manager;
    const QUrl m_uploadUrl;
    const QString m_filePath;
    const DirectUploadOptions m_options;
    const DirectUploader::ProgressHandler m_progressHandler;
    const DirectUploader::CompletionHandler m_completionHandler;
    qint64 m_totalSize = 0;
    qint64 m_chunkOffset = 0;
    int m_attempt = 0;
    qint64 m_reportedCompleted = -1;
    bool m_answerTooLarge = false; // of the chunk in flight
};
