#pragma once

#include "platform/mediafiles/AssetWriterInput.h"
#include "platform/media/MediaDataRequest.h"

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class FakeAssetWriter;

// A writer input that keeps a record of what it was given. Readiness and refusals are scripted; as
// with a real encoder, an input whose writer failed is never ready again. Media-data requests run
// their block through the given queue while the input is ready.
class FakeAssetWriterInput final : public QObject, public AssetWriterInput
{
    Q_OBJECT

public:
    struct Appended
    {
        MediaTime presentationTime;
        MediaTime duration;
        int64_t sampleCount;
        int width;
        int height;
    };

    explicit FakeAssetWriterInput(Settings settings) : m_settings(std::move(settings)) {}

    FormatDescription::MediaType mediaType() const override;
    const Settings &outputSettings() const override { return m_settings; }
    bool expectsMediaDataInRealTime() const override { return m_realTime; }
    void setExpectsMediaDataInRealTime(bool realTime) override { m_realTime = realTime; }
    bool isReadyForMoreMediaData() const override;
    bool append(const SampleBuffer &buffer) override;
    void markAsFinished() override;
    void requestMediaDataWhenReady(CallbackQueue queue, std::function<void()> block) override;

    // Script. A change to ready resumes a waiting media-data request.
    void setReadyForMoreMediaData(bool ready);
    void setRefusesAppends(bool refuses);
    // After this many accepted appends the input stops being ready (until set ready again).
    void becomeNotReadyAfter(int appends);
    // Readiness checks wait, on the asking thread, until released: the caller is stuck there.
    void holdReadinessChecks();
    void releaseReadinessChecks();

    // Record.
    std::vector<Appended> appended() const;
    std::vector<SampleBuffer> appendedBuffers() const;
    // The end of the last appended sample (its time plus its duration); zero without any.
    MediaTime appendedEnd() const;
    bool isFinished() const;
    bool hasMediaDataRequest() const;

    void setWriter(FakeAssetWriter *writer) { m_writer = writer; }

signals:
    // After each accepted append, on the appending thread.
    void sampleAppended();

private:
    Settings m_settings;
    bool m_realTime = false;
    FakeAssetWriter *m_writer = nullptr;
    mutable std::mutex m_mutex;
    bool m_ready = true;
    bool m_refuses = false;
    std::optional<int> m_readyBudget;
    bool m_finished = false;
    bool m_holdsReadinessChecks = false;
    mutable std::condition_variable m_released;
    std::vector<SampleBuffer> m_buffers;
    MediaDataRequest m_request{[this] { return isReadyForMoreMediaData(); }};
};
