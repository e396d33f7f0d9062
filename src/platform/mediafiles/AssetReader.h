#pragma once

#include "platform/mediafiles/AssetReaderTrackOutput.h"
#include "platform/media/MediaTime.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Reads the tracks of an MP4 file.
class AssetReader
{
public:
    enum class Status { unknown, reading, completed, failed, cancelled };

    struct Track
    {
        int id = 0;
        int width = 0;
        int height = 0;
        MediaTime duration;
    };

    virtual ~AssetReader() = default;

    // The file's video tracks; throws TextError when the file cannot be read. A track's duration
    // runs in decode order, which with reordered frames ends before the last frame is shown.
    virtual std::vector<Track> loadVideoTracks() = 0;
    // Until when the track's last frame in presentation order is shown: its presentation time, plus
    // its duration where the file keeps one; invalid when that cannot be read. It reads the file's
    // last packets: ask a reader that then reads nothing else.
    virtual MediaTime presentationEnd(const Track &track) = 0;
    // An output that decodes `track` to BGRA frames; it joins the reader through add().
    virtual std::shared_ptr<AssetReaderTrackOutput> makeBgraTrackOutput(const Track &track) = 0;
    virtual bool canAdd(const std::shared_ptr<AssetReaderTrackOutput> &output) const = 0;
    virtual void add(std::shared_ptr<AssetReaderTrackOutput> output) = 0;

    // False (status failed, error set) when decoding cannot begin.
    virtual bool startReading() = 0;
    virtual Status status() const = 0;
    virtual std::optional<QString> error() const = 0;
};
