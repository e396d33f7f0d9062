#pragma once

#include "platform/mediafiles/AssetReader.h"

#include <memory>
#include <mutex>

struct AVFormatContext;
class FfmpegBgraTrackOutput;

// Reads an MP4 file through libavformat; its track output decodes video to BGRA.
class FfmpegAssetReader final : public AssetReader
{
public:
    // Throws TextError when the file cannot be opened.
    explicit FfmpegAssetReader(const QString &path);
    ~FfmpegAssetReader() override;

    std::vector<Track> loadVideoTracks() override;
    MediaTime presentationEnd(const Track &track) override;
    std::shared_ptr<AssetReaderTrackOutput> makeBgraTrackOutput(const Track &track) override;
    bool canAdd(const std::shared_ptr<AssetReaderTrackOutput> &output) const override;
    void add(std::shared_ptr<AssetReaderTrackOutput> output) override;
    bool startReading() override;
    Status status() const override;
    std::optional<QString> error() const override;

private:
    QString m_path;
    std::shared_ptr<AVFormatContext> m_format;
    std::shared_ptr<FfmpegBgraTrackOutput> m_output;
    mutable std::mutex m_mutex;
    Status m_status = Status::unknown;
    std::optional<QString> m_error;
};
