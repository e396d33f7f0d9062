#pragma once

#include "platform/mediafiles/AssetWriter.h"

#include <memory>
#include <thread>
#include <vector>

class FfmpegMuxer;
class FfmpegWriterInput;

// An MP4 file written through libavformat from FfmpegWriterInput tracks.
class FfmpegAssetWriter final : public AssetWriter, public std::enable_shared_from_this<FfmpegAssetWriter>
{
public:
    explicit FfmpegAssetWriter(const QString &path);
    ~FfmpegAssetWriter() override;

    QString outputPath() const override;
    Status status() const override;
    std::optional<QString> error() const override;
    bool canAdd(const std::shared_ptr<AssetWriterInput> &input) const override;
    void add(std::shared_ptr<AssetWriterInput> input) override;
    void addSourceTracks(OfflineMixer &mixer) override;
    bool startWriting() override;
    void startSession(const MediaTime &sourceTime) override;
    void endSession(const MediaTime &sourceTime) override;
    void finishWriting(std::function<void()> completion) override;

private:
    // An AAC track in the source's own rate and channels; null when the file can take no more.
    std::shared_ptr<FfmpegWriterInput> addSourceTrack(const PcmFormat &format);

    QString m_path;
    std::shared_ptr<FfmpegMuxer> m_muxer;
    std::vector<std::shared_ptr<FfmpegWriterInput>> m_inputs;
    std::vector<std::shared_ptr<FfmpegWriterInput>> m_sourceTracks;
    // Source tracks can come after writing starts (nodes attached later): the header then waits
    // for the first packet.
    bool m_keepsSourceTracks = false;
    std::thread m_finisher;
};
