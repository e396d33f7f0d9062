#pragma once

#include "platform/media/PcmFormat.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;

// One PulseAudio record stream of 32-bit float samples from a source, on its own mainloop thread,
// with small fragments (about 20 ms) for low latency. Chunks carry the host time of their first
// frame, kept on a sample-count timeline so consecutive chunks line up exactly; for a monitor that
// is when the sink plays it.
class PulseRecordStream
{
public:
    // Runs on the mainloop thread with the stream's lock held: never call stop() from it.
    using ChunkHandler = std::function<void(const float *interleaved, uint32_t frameCount, uint64_t hostTime)>;
    using FailureHandler = std::function<void(const QByteArray &error)>;

    static inline const QByteArray defaultSource = QByteArrayLiteral("@DEFAULT_SOURCE@");
    static inline const QByteArray defaultMonitor = QByteArrayLiteral("@DEFAULT_MONITOR@");

    PulseRecordStream(QByteArray device, QByteArray streamName);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream &) = delete;
    PulseRecordStream &operator=(const PulseRecordStream &) = delete;

    // The source's own rate and channel count; throws TextError when the server or source is missing.
    PcmFormat deviceFormat();
    // Throws TextError when the stream cannot be opened. `format` must be float32 at any layout; the
    // chunk is always interleaved.
    void start(const PcmFormat &format, ChunkHandler onChunk, FailureHandler onFailure);
    // Once it returns no handler runs again. Safe to call twice.
    void stop();

private:
    struct Lock;

    void connectContext();
    void disconnect();
    static void onRead(pa_stream *stream, size_t bytes, void *self);
    static void onTimingUpdate(pa_stream *stream, int success, void *self);
    std::optional<uint64_t> measuredHostTimeOfNextFrame(pa_stream *stream) const;
    void anchorHeldFrames(pa_stream *stream);
    static void onStreamState(pa_stream *stream, void *self);

    QByteArray m_device;
    QByteArray m_streamName;
    pa_threaded_mainloop *m_mainloop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    ChunkHandler m_onChunk;
    FailureHandler m_onFailure;
    PcmFormat m_format;
    uint64_t m_framesRead = 0;
    uint64_t m_timelineOrigin = 0; // host time of frame 0; 0 until the first frames are placed
    std::vector<float> m_held;     // interleaved frames read before the timeline was placed
    pa_operation *m_timingUpdate = nullptr; // the update the held frames wait for
    bool m_timingUpdated = false;
};
