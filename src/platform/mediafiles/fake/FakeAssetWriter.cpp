/*
 * Simulates a writer's life cycle in memory: inputs join while the status is unknown,
 * startWriting() opens the way for appends, and finishing turns writing into completed. Each input
 * asks acceptAppend() before it records a buffer, so a scripted append failure reaches both the
 * caller and the writer's status. Audio of mixer sources bypasses the inputs and is only counted,
 * under a mutex of its own.
 */
#include "platform/mediafiles/fake/FakeAssetWriter.h"

AssetWriter::Status FakeAssetWriter::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::optional<QString> FakeAssetWriter::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void FakeAssetWriter::fail(const std::optional<QString> &error)
{
    // Takes no lock: the caller must already hold m_mutex, which is not recursive.
    m_status = Status::failed;
    m_error = error;
}

void FakeAssetWriter::failAt(Step step, std::optional<QString> error)
{
    std::lock_guard lock(m_mutex);
    m_failingStep = step;
    m_failingError = std::move(error);
}

bool FakeAssetWriter::canAdd(const std::shared_ptr<AssetWriterInput> &input) const
{
    std::lock_guard lock(m_mutex);
    // The cast also turns away a null input and an input of another implementation.
    return m_failingStep != Step::addInput && m_status == Status::unknown && std::dynamic_pointer_cast<FakeAssetWriterInput>(input);
}

void FakeAssetWriter::add(std::shared_ptr<AssetWriterInput> input)
{
    // canAdd() locks m_mutex itself, so it has to return before the lock below is taken.
    if (!canAdd(input))
        return;
    auto fakeInput = std::dynamic_pointer_cast<FakeAssetWriterInput>(input);
    fakeInput->setWriter(this);
    std::lock_guard lock(m_mutex);
    m_inputs.push_back(std::move(fakeInput));
}

void FakeAssetWriter::addSourceTracks(OfflineMixer &mixer)
{
    // Each call of the outer function opens one track and returns the observer that counts its
    // frames. The observer keeps an index, not a reference, because a later push_back may move the
    // vector's elements.
    mixer.observeScheduledAudio([tracks = m_sourceTracks](const PcmFormat &) -> OfflineMixer::ScheduledAudioObserver {
        std::lock_guard lock(tracks->mutex);
        const size_t track = tracks->frames.size();
        tracks->frames.push_back(0);
        return [tracks, track](const PcmBuffer &buffer, const AudioTime &) {
            std::lock_guard frameLock(tracks->mutex);
            tracks->frames[track] += buffer.frameLength();
        };
    });
}

std::vector<int64_t> FakeAssetWriter::sourceTrackFrames() const
{
    std::lock_guard lock(m_sourceTracks->mutex);
    return m_sourceTracks->frames;
}

bool FakeAssetWriter::startWriting()
{
    std::lock_guard lock(m_mutex);
    // A repeated start is refused without touching the status or error.
    if (m_status != Status::unknown)
        return false;
    if (m_failingStep == Step::startWriting) {
        fail(m_failingError);
        return false;
    }
    m_status = Status::writing;
    return true;
}

void FakeAssetWriter::startSession(const MediaTime &sourceTime)
{
    std::lock_guard lock(m_mutex);
    m_sessionStart = sourceTime;
}

void FakeAssetWriter::endSession(const MediaTime &sourceTime)
{
    std::lock_guard lock(m_mutex);
    m_sessionEnd = sourceTime;
}

bool FakeAssetWriter::acceptAppend()
{
    std::lock_guard lock(m_mutex);
    if (m_status != Status::writing)
        return false;
    if (m_failingStep == Step::append) {
        fail(m_failingError);
        return false;
    }
    return true;
}

void FakeAssetWriter::failBecauseAppendWasRefused()
{
    std::lock_guard lock(m_mutex);
    // Only a writing writer fails here, so an earlier failure keeps its error. A scripted error is
    // used whichever step it was set for.
    if (m_status == Status::writing)
        fail(m_failingError ? m_failingError : std::optional<QString>(QStringLiteral("append refused")));
}

void FakeAssetWriter::finishWriting(std::function<void()> completion)
{
    {
        std::lock_guard lock(m_mutex);
        m_finishCalled = true;
        if (m_defersFinishing) {
            m_pendingCompletion = std::move(completion);
            return;
        }
    }
    // The block above has released the mutex, which completeFinishing() takes again.
    m_pendingCompletion = std::move(completion);
    completeFinishing();
}

void FakeAssetWriter::completeFinishing()
{
    std::function<void()> completion;
    {
        std::lock_guard lock(m_mutex);
        // A writer that is not writing keeps its status, yet its completion still runs.
        if (m_failingStep == Step::finishWriting && m_status == Status::writing)
            fail(m_failingError);
        else if (m_status == Status::writing)
            m_status = Status::completed;
        completion = std::move(m_pendingCompletion);
        m_pendingCompletion = nullptr;
    }
    // Runs on the calling thread with the mutex free, so the completion can ask for status() or
    // error(). It was moved out above, so a second call does not run it again.
    if (completion)
        completion();
}
