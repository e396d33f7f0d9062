#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

// A finished recording ("video/mp4") or screenshot ("image/png").
struct CompletedRecordingInfo
{
    QUrl recordingURL;
    QString contentType;
    QDateTime startedAt;

    bool operator==(const CompletedRecordingInfo &) const = default;
};
