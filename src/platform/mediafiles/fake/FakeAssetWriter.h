#pragma once

#include "platform/mediafiles/AssetWriter.h"
#include "platform/mediafiles/fake/FakeAssetWriterInput.h"

#include <mutex>
#include <vector>

// A writer that writes nothing: it records its inputs, session and calls, and fails at a scripted
// step with a scripted error.
class FakeAssetWriter final : public AssetWriter
{
public:
    enum class Step { addInput, startWriting, append, finishWriting };

    explicit FakeAssetWriter(QString path) : m_path(std::move(path)) {}

    QString outputPath() const override { return m_path; }
    Status status() const override;
    std::optional<QString> error() const override;
    bool canAdd(const std::shared_ptr<AssetWriterInput> &input) const override;
    void add(std::shared_ptr<AssetWriterInput> input) override;
    void addSourceTracks(OfflineMixer &mixer) override;
    bool startWriting() override;
    void startSession(const MediaTime &sourceTime) override;
    void endSession(const MediaTime &sourceTime) override;
    void finishWriting(std::function<void()> completion) override;

    // Script: the step fails; `error` is what error() then reports (none: a failure without error).
    void failAt(Step step, std::optional<QString> error);
    // finishWriting() waits for completeFinishing() instead of completing at once.
    void setDefersFinishing(bool defers) { m_defersFinishing = defers; }
    void completeFinishing();

    // Record.
    std::vector<std::shared_ptr<FakeAssetWriterInput>> inputs() const { return m_inputs; }
    std::optional<MediaTime> sessionStart() const { return m_sessionStart; }
    std::optional<MediaTime> sessionEnd() const { return m_sessionEnd; }
    bool finishWritingCalled() const { return bool(m_finishCalled); }
    // Frames kept in each source track, in the order the mixer's nodes were attached.
    std::vector<int64_t> sourceTrackFrames() const;

    // Used by the inputs.
    // False (and failed, for a scripted append failure) when an append cannot be taken.
    bool acceptAppend();
    void failBecauseAppendWasRefused();

private:
    void fail(const std::optional<QString> &error);

    QString m_path;
    mutable std::mutex m_mutex;
    Status m_status = Status::unknown;
    std::optional<QString> m_error;
    std::optional<Step> m_failingStep;
    std::optional<QString> m_failingError;
    std::vector<std::shared_ptr<FakeAssetWriterInput>> m_inputs;
    // Shared with the mixer's observers, which may outlive the writer.
    struct SourceTracks
    {
        std::mutex mutex;
        std::vector<int64_t> frames;
    };
    std::shared_ptr<SourceTracks> m_sourceTracks = std::make_shared<SourceTracks>();
    std::optional<MediaTime> m_sessionStart;
    std::optional<MediaTime> m_sessionEnd;
    bool m_defersFinishing = false;
    std::function<void()> m_pendingCompletion;
    bool m_finishCalled = false;
};
