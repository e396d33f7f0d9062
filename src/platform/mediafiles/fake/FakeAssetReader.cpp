/*
 * Plays back a scripted queue of frames through the reader interface. An output is made and added
 * before reading starts; each copyNextSampleBuffer() call then goes straight to the reader's
 * nextFrame(), which pops one frame or ends the run as completed or failed. The output itself
 * keeps no position, as the queue and status live in the reader.
 */
#include "platform/mediafiles/fake/FakeAssetReader.h"

#include "diagnostics/TextError.h"

namespace {

class FakeTrackOutput final : public AssetReaderTrackOutput
{
public:
    explicit FakeTrackOutput(FakeAssetReader *reader) : m_reader(reader) {}
    std::optional<SampleBuffer> copyNextSampleBuffer() override { return m_reader->nextFrame(); }

private:
    // Not owned: the reader holds its added output by shared_ptr, so the reader must outlive any
    // use of the output.
    FakeAssetReader *m_reader;
};

} // namespace

std::vector<AssetReader::Track> FakeAssetReader::loadVideoTracks()
{
    if (m_loadError)
        throw TextError(*m_loadError);
    return m_tracks;
}

std::shared_ptr<AssetReaderTrackOutput> FakeAssetReader::makeBgraTrackOutput(const Track &)
{
    return std::make_shared<FakeTrackOutput>(this);
}

bool FakeAssetReader::canAdd(const std::shared_ptr<AssetReaderTrackOutput> &output) const
{
    std::lock_guard lock(m_mutex);
    return !m_refusesOutputs && !m_output && output && m_status == Status::unknown;
}

void FakeAssetReader::add(std::shared_ptr<AssetReaderTrackOutput> output)
{
    if (!canAdd(output))
        return;
    std::lock_guard lock(m_mutex);
    m_output = std::move(output);
}

void FakeAssetReader::setFrames(std::vector<SampleBuffer> frames)
{
    std::lock_guard lock(m_mutex);
    m_frames.assign(frames.begin(), frames.end());
}

void FakeAssetReader::failStartReading(std::optional<QString> error)
{
    m_failsStart = true;
    m_startError = std::move(error);
}

void FakeAssetReader::failAfter(int frames, QString error)
{
    std::lock_guard lock(m_mutex);
    m_framesBeforeFailure = frames;
    m_readError = std::move(error);
}

bool FakeAssetReader::startReading()
{
    std::lock_guard lock(m_mutex);
    // Without an added output the start fails too, and error() then stays empty unless a start
    // error was scripted.
    if (m_failsStart || !m_output) {
        m_status = Status::failed;
        m_error = m_startError;
        return false;
    }
    m_status = Status::reading;
    return true;
}

AssetReader::Status FakeAssetReader::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::optional<QString> FakeAssetReader::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

std::optional<SampleBuffer> FakeAssetReader::nextFrame()
{
    std::lock_guard lock(m_mutex);
    if (m_status != Status::reading)
        return std::nullopt;
    // The count is tested before it drops: after failAfter(2) the calls see 2, 1 and 0, so two
    // frames go out and the third call fails, even if the queue is empty by then.
    if (m_framesBeforeFailure && (*m_framesBeforeFailure)-- <= 0) {
        m_status = Status::failed;
        m_error = m_readError;
        return std::nullopt;
    }
    if (m_frames.empty()) {
        m_status = Status::completed;
        return std::nullopt;
    }
    SampleBuffer next = std::move(m_frames.front());
    m_frames.pop_front();
    return next;
}
