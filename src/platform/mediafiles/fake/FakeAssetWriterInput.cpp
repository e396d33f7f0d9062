/*
 * Stands in for an encoder by keeping accepted buffers in a list that the record methods read
 * back. An append passes the writer's check first, then the input's own refusals, and may use up
 * the readiness budget. Readiness combines the scripted flag, the finished flag and the writer's
 * failure; the media-data request uses that same check to decide when its block may run.
 */
#include "platform/mediafiles/fake/FakeAssetWriterInput.h"

#include "platform/mediafiles/fake/FakeAssetWriter.h"

FormatDescription::MediaType FakeAssetWriterInput::mediaType() const
{
    return std::holds_alternative<VideoSettings>(m_settings) ? FormatDescription::MediaType::video : FormatDescription::MediaType::audio;
}

bool FakeAssetWriterInput::isReadyForMoreMediaData() const
{
    const bool writerFailed = m_writer && m_writer->status() == AssetWriter::Status::failed;
    std::unique_lock lock(m_mutex);
    // The wait gives up the mutex, so releaseReadinessChecks() can get in; the condition is tested
    // again after every wake-up.
    m_released.wait(lock, [this] { return !m_holdsReadinessChecks; });
    return m_ready && !m_finished && !writerFailed;
}

bool FakeAssetWriterInput::append(const SampleBuffer &buffer)
{
    // An input that has not joined a writer skips this check and can still record buffers.
    if (m_writer && !m_writer->acceptAppend())
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_refuses || m_finished || !buffer.isValid()) {
            // Only a scripted refusal fails the writer; a finished input or an invalid buffer just
            // returns false.
            if (m_writer && m_refuses)
                m_writer->failBecauseAppendWasRefused();
            return false;
        }
        m_buffers.push_back(buffer);
        // After becomeNotReadyAfter(2), the first append leaves 1 and the second reaches 0, which
        // clears readiness and the budget. Setting the input ready again therefore starts without
        // a limit.
        if (m_readyBudget && --*m_readyBudget <= 0) {
            m_ready = false;
            m_readyBudget.reset();
        }
    }
    // Emitted after the lock is released, so a directly connected slot can call appended() without
    // deadlock.
    emit sampleAppended();
    return true;
}

void FakeAssetWriterInput::markAsFinished()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    // The request's readiness check locks m_mutex too, so the request is cancelled only once the
    // lock is gone.
    m_request.cancel();
}

void FakeAssetWriterInput::requestMediaDataWhenReady(CallbackQueue queue, std::function<void()> block)
{
    m_request.start(std::move(queue), std::move(block));
}

void FakeAssetWriterInput::setReadyForMoreMediaData(bool ready)
{
    {
        std::lock_guard lock(m_mutex);
        m_ready = ready;
    }
    // The flag is stored before the wake, so the check that follows sees the new value.
    m_request.wake();
}

void FakeAssetWriterInput::setRefusesAppends(bool refuses)
{
    std::lock_guard lock(m_mutex);
    m_refuses = refuses;
}

void FakeAssetWriterInput::becomeNotReadyAfter(int appends)
{
    std::lock_guard lock(m_mutex);
    m_readyBudget = appends;
}

void FakeAssetWriterInput::holdReadinessChecks()
{
    std::lock_guard lock(m_mutex);
    m_holdsReadinessChecks = true;
}

void FakeAssetWriterInput::releaseReadinessChecks()
{
    {
        std::lock_guard lock(m_mutex);
        m_holdsReadinessChecks = false;
    }
    m_released.notify_all();
}

MediaTime FakeAssetWriterInput::appendedEnd() const
{
    std::lock_guard lock(m_mutex);
    // Finds the latest end over all buffers, whatever their order: ends at 2 s and then 1 s give 2
    // s. A buffer without a valid duration counts up to its presentation time.
    MediaTime end = MediaTime::zero();
    for (const SampleBuffer &buffer : m_buffers) {
        const MediaTime sampleEnd = buffer.duration().isValid() ? buffer.presentationTimeStamp() + buffer.duration() : buffer.presentationTimeStamp();
        if (sampleEnd > end)
            end = sampleEnd;
    }
    return end;
}

std::vector<FakeAssetWriterInput::Appended> FakeAssetWriterInput::appended() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Appended> records;
    for (const SampleBuffer &buffer : m_buffers) {
        const auto image = buffer.imageBuffer();
        // Audio has no image, so its width and height are recorded as 0.
        records.push_back({buffer.presentationTimeStamp(), buffer.duration(), buffer.numSamples(), image ? image->width() : 0,
                           image ? image->height() : 0});
    }
    return records;
}

std::vector<SampleBuffer> FakeAssetWriterInput::appendedBuffers() const
{
    std::lock_guard lock(m_mutex);
    return m_buffers;
}

bool FakeAssetWriterInput::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool FakeAssetWriterInput::hasMediaDataRequest() const
{
    return m_request.isActive();
}
