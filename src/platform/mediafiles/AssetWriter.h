#pragma once

#include "platform/audio/OfflineMixer.h"
#include "platform/mediafiles/AssetWriterInput.h"
#include "platform/media/MediaTime.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Writes one MP4 file from its inputs. A file whose inputs expect real-time media is written as
// fragments, so a crash leaves a playable file up to the last fragment; any other file is a plain
// MP4 with its index at the front.
class AssetWriter
{
public:
    enum class Status { unknown, writing, completed, failed, cancelled };

    virtual ~AssetWriter() = default;

    virtual QString outputPath() const = 0;
    virtual Status status() const = 0;
    // Set once the status is failed.
    virtual std::optional<QString> error() const = 0;

    virtual bool canAdd(const std::shared_ptr<AssetWriterInput> &input) const = 0;
    virtual void add(std::shared_ptr<AssetWriterInput> input) = 0;
    // Also keeps each source of `mixer` in this file, as an audio track of its own written as the
    // source's buffers are scheduled, so that a file cut short keeps what was heard with what was
    // seen. Call before the first sample; nodes attached later get their tracks as well.
    virtual void addSourceTracks(OfflineMixer &mixer) = 0;

    // Opens the file and the encoders; false (status failed, error set) when that fails.
    virtual bool startWriting() = 0;
    // Samples are placed relative to the session's start. In a plain file, audio that starts at or
    // after the session's end is left out (audio is often rendered past the last frame).
    virtual void startSession(const MediaTime &sourceTime) = 0;
    virtual void endSession(const MediaTime &sourceTime) = 0;
    // Flushes the encoders and closes the file without blocking the caller; `completion` runs on a
    // thread of the writer once the status is completed or failed.
    virtual void finishWriting(std::function<void()> completion) = 0;

    static QString statusName(Status status);
};
