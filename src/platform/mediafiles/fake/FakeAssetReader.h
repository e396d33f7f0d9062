#pragma once

#include "platform/mediafiles/AssetReader.h"

#include <QString>

#include <deque>
#include <mutex>

// A reader that hands out scripted frames; loading, adding and starting can be made to fail.
class FakeAssetReader final : public AssetReader
{
public:
    explicit FakeAssetReader(QString path) : m_path(std::move(path)) {}

    std::vector<Track> loadVideoTracks() override;
    // The track's duration, as a file without reordered frames has it.
    MediaTime presentationEnd(const Track &track) override { return track.duration; }
    std::shared_ptr<AssetReaderTrackOutput> makeBgraTrackOutput(const Track &track) override;
    bool canAdd(const std::shared_ptr<AssetReaderTrackOutput> &output) const override;
    void add(std::shared_ptr<AssetReaderTrackOutput> output) override;
    bool startReading() override;
    Status status() const override;
    std::optional<QString> error() const override;

    // Script.
    void setTracks(std::vector<Track> tracks) { m_tracks = std::move(tracks); }
    void setFrames(std::vector<SampleBuffer> frames);
    void failLoadingTracks(QString error) { m_loadError = std::move(error); }
    void refuseOutputs() { m_refusesOutputs = true; }
    void failStartReading(std::optional<QString> error);
    // Reading fails with `error` once this many frames were handed out (a decode error mid-file).
    void failAfter(int frames, QString error);

    const QString &path() const { return m_path; }
    // Called by the output.
    std::optional<SampleBuffer> nextFrame();

private:
    QString m_path;
    mutable std::mutex m_mutex;
    std::vector<Track> m_tracks{{1, 1920, 1080, MediaTime::invalid()}};
    std::deque<SampleBuffer> m_frames;
    std::optional<QString> m_loadError;
    bool m_refusesOutputs = false;
    bool m_failsStart = false;
    std::optional<QString> m_startError;
    std::optional<int> m_framesBeforeFailure;
    QString m_readError;
    std::shared_ptr<AssetReaderTrackOutput> m_output;
    Status m_status = Status::unknown;
    std::optional<QString> m_error;
};
