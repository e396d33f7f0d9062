#pragma once

#include "platform/mediafiles/AssetWriter.h"

#include <memory>
#include <thread>
#include <vector>

class FfmpegMuxer;
class FfmpegWriterInput;

// An MP4 file written through libavformat from FfmpegWriterInput tracks.
class FfmpegAssetWriter final : public AssetWriter
{
public:
    explicit FfmpegAssetWriter(const QString &path);
    ~FfmpegAssetWriter() override;

    QString outputPath() const override;
    Status status() const override;
    std::optional<QString> error() const override;
    bool canAdd(const std::shared_ptr<AssetWriterInput> &input) const override;
    void add(std::shared_ptr<AssetWriterInput> input) override;
    bool startWriting() override;
    void startSession(const MediaTime &sourceTime) override;
    void endSession(const MediaTime &sourceTime) override;
    void finishWriting(std::function<void()> completion) override;

private:
    QString m_path;
    std::shared_ptr<FfmpegMuxer> m_muxer;
    std::vector<std::shared_ptr<FfmpegWriterInput>> m_inputs;
    std::thread m_finisher;
};
