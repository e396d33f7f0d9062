#pragma once

#include "platform/network/DirectUploader.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <variant>

// Where a recording and its upload stand, as the recording toolbar shows it. Always replaced whole.
struct RecordingState
{
    using Action = std::function<void()>;

    struct Recording
    {
        QDateTime startedAt;
        Action stop;
        Action trash;
    };
    struct CreatingCapture
    {
        Action cancel;
    };
    struct Uploading
    {
        Action cancel;
        std::optional<UploadProgress> progress;
    };
    struct MarkingCaptureComplete
    {
        Action cancel;
    };
    struct NotRecording
    {
    };

    std::variant<Recording, CreatingCapture, Uploading, MarkingCaptureComplete, NotRecording> value = NotRecording{};

    template <typename Case>
    const Case *as() const
    {
        return std::get_if<Case>(&value);
    }
};
