/*
 * Records from one PulseAudio source and hands on interleaved float chunks, each with the host
 * time of its first frame. A threaded mainloop runs the library's callbacks on its own thread with
 * its lock held; other threads take that lock through Lock before they touch the stream. start()
 * connects, opens the stream and waits until it is ready, after which onRead() drives the data.
 * The first frames are held until m_timelineOrigin is fixed; from then on a chunk's time is that
 * origin plus the duration of m_framesRead.
 */
#include "platform/audio/linux/PulseRecordStream.h"

#include "diagnostics/TextError.h"
#include "platform/media/MediaClock.h"

#include <pulse/pulseaudio.h>

#include <vector>

namespace {

constexpr int connectTimeoutMs = 3000;
constexpr uint64_t fragmentMicroseconds = 20'000;
// Chunk times follow the sample count, which is smooth; the measured latency jitters by a few
// milliseconds. Move the timeline on only when the measurement runs ahead of it by more than this
// (an overrun, a skipped stretch).
constexpr int64_t timelineTolerance = 40'000'000;
// How long the first frames may wait for the server's timing before they go on without it.
constexpr double maximumHeldSeconds = 0.5;

QString pulseError(pa_context *context, const char *what)
{
    // Without a context there is no last error to ask for, so the text for a refused connection is
    // used.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(pa_strerror(context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED)));
}

} // namespace

// Holds the mainloop lock for a scope, so that the throws in these methods release it too. The
// lock may not be taken on the mainloop's own thread, which rules out calling start() or stop()
// from a chunk or failure handler.
struct PulseRecordStream::Lock
{
    explicit Lock(pa_threaded_mainloop *mainloop) : m_mainloop(mainloop) { pa_threaded_mainloop_lock(m_mainloop); }
    ~Lock() { pa_threaded_mainloop_unlock(m_mainloop); }
    pa_threaded_mainloop *m_mainloop;
};

PulseRecordStream::PulseRecordStream(QByteArray device, QByteArray streamName)
    : m_device(std::move(device)), m_streamName(std::move(streamName))
{
}

PulseRecordStream::~PulseRecordStream()
{
    stop();
    if (m_mainloop) {
        // Needs the lock to be free, as stop() has left it. Once the thread has ended no callback
        // can run, so the context can be released without the lock.
        pa_threaded_mainloop_stop(m_mainloop);
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_threaded_mainloop_free(m_mainloop);
    }
}

void PulseRecordStream::connectContext()
{
    // A ready context is reused, so a format query followed by start() connects once.
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return;
    if (!m_mainloop) {
        m_mainloop = pa_threaded_mainloop_new();
        if (!m_mainloop || pa_threaded_mainloop_start(m_mainloop) < 0)
            throw TextError(QStringLiteral("PulseAudio mainloop could not start"));
    }
    Lock lock(m_mainloop);
    // A context that has failed or ended can't be connected again, so a new one takes its place.
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "Corvane");
    // Does no work of its own but wake the waiting thread, which then reads the state again. The
    // source query relies on it too, to notice a lost connection.
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *mainloop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(mainloop), 0); },
        m_mainloop);
    // The flag keeps the library from launching a server when none is running.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        throw TextError(pulseError(m_context, "PulseAudio connection failed"));
    const uint64_t deadline = MediaClock::currentHostTime() + uint64_t(connectTimeoutMs) * 1'000'000;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            return;
        if (!PA_CONTEXT_IS_GOOD(state) || MediaClock::currentHostTime() > deadline)
            throw TextError(pulseError(m_context, "PulseAudio connection failed"));
        // Releases the lock while it waits, which lets the mainloop thread run the callbacks, and
        // holds it again on return.
        pa_threaded_mainloop_wait(m_mainloop);
    }
}

PcmFormat PulseRecordStream::deviceFormat()
{
    connectContext();
    struct Query
    {
        pa_threaded_mainloop *mainloop;
        bool done = false;
        bool found = false;
        pa_sample_spec spec{};
    } query{m_mainloop};
    Lock lock(m_mainloop);
    pa_operation *operation = pa_context_get_source_info_by_name(
        m_context, m_device.constData(),
        [](pa_context *, const pa_source_info *info, int eol, void *data) {
            auto *q = static_cast<Query *>(data);
            if (info) {
                q->found = true;
                q->spec = info->sample_spec;
            }
            // Nonzero both at the end of the list and on an error, such as an unknown source.
            // Either one ends the wait, and `found` tells whether an entry came before it.
            if (eol) {
                q->done = true;
                pa_threaded_mainloop_signal(q->mainloop, 0);
            }
        },
        &query);
    if (!operation)
        throw TextError(pulseError(m_context, "PulseAudio source query failed"));
    // Checks the context as well, since a lost connection would bring no answer. The query lives
    // on this stack, so the method must not return while an answer can still come.
    while (!query.done && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(m_mainloop);
    pa_operation_unref(operation);
    if (!query.found)
        throw TextError(QStringLiteral("PulseAudio has no source %1").arg(QString::fromUtf8(m_device)));
    // Keeps the device's rate and channel count but not its sample type; the stream is opened as
    // float whatever the device uses.
    return PcmFormat::standard(query.spec.rate, query.spec.channels);
}

void PulseRecordStream::start(const PcmFormat &format, ChunkHandler onChunk, FailureHandler onFailure)
{
    // Ends a running stream first, so its callbacks can't mix with the state reset below.
    stop();
    connectContext();
    Lock lock(m_mainloop);
    m_format = format;
    m_onChunk = std::move(onChunk);
    m_onFailure = std::move(onFailure);
    m_framesRead = 0;
    m_timelineOrigin = 0;
    m_held.clear();
    m_timingUpdated = false;

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(format.sampleRate), uint8_t(format.channelCount)};
    m_stream = pa_stream_new(m_context, m_streamName.constData(), &spec, nullptr);
    if (!m_stream)
        throw TextError(pulseError(m_context, "PulseAudio stream creation failed"));
    pa_stream_set_read_callback(m_stream, &PulseRecordStream::onRead, this);
    pa_stream_set_state_callback(m_stream, &PulseRecordStream::onStreamState, this);

    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    // Fragments of 20 ms: 48000 Hz stereo float gives 960 frames of 8 bytes, 7680 bytes.
    attributes.fragsize = uint32_t(pa_usec_to_bytes(fragmentMicroseconds, &spec));
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(m_stream, m_device.constData(), &attributes, flags) < 0) {
        // Read before disconnect(), whose own library calls could replace the context's last
        // error.
        const QString error = pulseError(m_context, "PulseAudio record stream failed");
        disconnect();
        throw TextError(error);
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            return;
        if (!PA_STREAM_IS_GOOD(state)) {
            const QString error = pulseError(m_context, "PulseAudio record stream failed");
            disconnect();
            throw TextError(error);
        }
        // Woken by onStreamState() at each change of state.
        pa_threaded_mainloop_wait(m_mainloop);
    }
}

void PulseRecordStream::stop()
{
    if (!m_mainloop)
        return;
    // Waits for a callback in progress to finish. Since disconnect() takes the handlers away under
    // the same lock, none is called after this returns.
    Lock lock(m_mainloop);
    disconnect();
}

void PulseRecordStream::disconnect()
{
    if (!m_stream)
        return;
    if (m_timingUpdate) {
        // The pending update holds a pointer to this object, so it must not complete once the
        // stream is gone.
        pa_operation_cancel(m_timingUpdate);
        pa_operation_unref(m_timingUpdate);
        m_timingUpdate = nullptr;
    }
    // Taken off before disconnecting, otherwise the termination asked for here would be reported
    // as a failure.
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_onChunk = nullptr;
    m_onFailure = nullptr;
}

void PulseRecordStream::onStreamState(pa_stream *stream, void *selfPointer)
{
    auto *self = static_cast<PulseRecordStream *>(selfPointer);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        if (self->m_onFailure)
            self->m_onFailure(QByteArray(pa_strerror(pa_context_errno(self->m_context))));
        // Dropping both handlers makes a failure be reported once at most, with no chunk after it.
        // The stream itself is kept until disconnect().
        self->m_onFailure = nullptr;
        self->m_onChunk = nullptr;
    }
    pa_threaded_mainloop_signal(self->m_mainloop, 0);
}

std::optional<uint64_t> PulseRecordStream::measuredHostTimeOfNextFrame(pa_stream *stream) const
{
    // Until a timing update has come from the server after the first data, the latency is
    // extrapolated from the snapshot taken at connection and is off by hundreds of milliseconds.
    const pa_timing_info *timing = pa_stream_get_timing_info(stream);
    if (!timing || timing->write_index_corrupt || timing->read_index_corrupt || !m_timingUpdated)
        return std::nullopt;
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) != 0)
        return std::nullopt;
    // The latency is in microseconds, host time in nanoseconds. With now at 5,000,000,000 and a
    // latency of 30,000, the frame dates from 4,970,000,000, or from 5,030,000,000 if negative.
    // The min keeps the unsigned subtraction from wrapping.
    const uint64_t now = MediaClock::currentHostTime();
    // A monitor's latency is negative when the sink has rendered ahead: its samples reach the
    // speakers only later, and that is when they are heard.
    return negative ? now + latency * 1000 : now - std::min<uint64_t>(now, latency * 1000);
}

void PulseRecordStream::onTimingUpdate(pa_stream *stream, int success, void *selfPointer)
{
    auto *self = static_cast<PulseRecordStream *>(selfPointer);
    self->m_timingUpdated = success != 0;
    if (self->m_timingUpdate) {
        pa_operation_unref(self->m_timingUpdate);
        self->m_timingUpdate = nullptr;
    }
    // If the wait for timing ran out earlier, the origin is already set and nothing is held; this
    // update then just lets onRead() compare its timeline with measurements.
    if (self->m_timelineOrigin == 0 && !self->m_held.empty())
        self->anchorHeldFrames(stream);
}

void PulseRecordStream::anchorHeldFrames(pa_stream *stream)
{
    const auto heldFrames = uint32_t(m_held.size() / size_t(m_format.channelCount));
    // Without a usable measurement the frames just read were recorded right before they came.
    const uint64_t nextFrame = measuredHostTimeOfNextFrame(stream).value_or(MediaClock::currentHostTime());
    const auto heldDuration = uint64_t(double(heldFrames) * 1e9 / m_format.sampleRate);
    // The measurement is for the frame after the held ones, so their duration is taken off: 4800
    // frames at 48000 Hz put the origin 100 ms earlier. At least 1, because 0 means that no origin
    // is set.
    m_timelineOrigin = std::max<uint64_t>(1, nextFrame - std::min(nextFrame, heldDuration));
    std::vector<float> held;
    held.swap(m_held);
    if (m_onChunk)
        m_onChunk(held.data(), heldFrames, m_timelineOrigin);
    // Counted even without a handler, as the time of the next chunk depends on it.
    m_framesRead += heldFrames;
}

void PulseRecordStream::onRead(pa_stream *stream, size_t, void *selfPointer)
{
    auto *self = static_cast<PulseRecordStream *>(selfPointer);
    const size_t channels = size_t(self->m_format.channelCount);
    const size_t frameBytes = sizeof(float) * channels;
    std::vector<float> silence;
    const void *data = nullptr;
    size_t bytes = 0;
    // No data at all leaves `bytes` at 0 and ends the loop without a drop; a hole has a size but
    // no data and must be dropped like a chunk.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        const auto frames = uint32_t(bytes / frameBytes);
        if (!data) { // a hole: the source gave nothing for this span
            silence.assign(size_t(frames) * channels, 0.0f);
            data = silence.data();
        }
        const auto *samples = static_cast<const float *>(data);
        if (self->m_timelineOrigin == 0) {
            // The first frames wait for a fresh timing update, which tells when they were
            // recorded; they are handed on together once it is known.
            self->m_held.insert(self->m_held.end(), samples, samples + size_t(frames) * channels);
            // The samples are copied by now; the library's memory is not valid after the drop.
            pa_stream_drop(stream);
            // Asked for just after data has arrived, and one request at a time.
            if (!self->m_timingUpdate && !self->m_timingUpdated)
                self->m_timingUpdate = pa_stream_update_timing_info(stream, &PulseRecordStream::onTimingUpdate, self);
            // With no request under way no answer will come, so the frames are anchored at once.
            // Otherwise the wait ends above half a second of audio, 24000 frames at 48000 Hz.
            if (!self->m_timingUpdate || self->m_held.size() / channels > uint64_t(self->m_format.sampleRate * maximumHeldSeconds))
                self->anchorHeldFrames(stream);
            continue;
        }
        // Computed from the total count rather than by adding up chunk durations, so rounding
        // errors don't build up.
        const auto onTimeline = uint64_t(double(self->m_framesRead) * 1e9 / self->m_format.sampleRate);
        // With an origin of 5.000 s and 48000 frames read at 48000 Hz, this chunk is expected at
        // 6.000 s. A measurement of 6.030 s is within the tolerance and ignored; 6.050 s moves the
        // origin to 5.050 s, so the chunk starts at 6.050 s.
        if (const std::optional<uint64_t> measured = self->measuredHostTimeOfNextFrame(stream);
            measured && int64_t(*measured) - int64_t(self->m_timelineOrigin + onTimeline) > timelineTolerance) {
            // Frames the source never delivered (an overrun, a suspended sink): continue where the
            // measurement says. Never back in time, so chunks never overlap.
            self->m_timelineOrigin = *measured - std::min(*measured, onTimeline);
        }
        if (self->m_onChunk && frames > 0)
            self->m_onChunk(samples, frames, self->m_timelineOrigin + onTimeline);
        self->m_framesRead += frames;
        // Comes last: the handler reads the library's memory, and the measurement above must still
        // refer to this chunk's first frame.
        pa_stream_drop(stream);
    }
}
