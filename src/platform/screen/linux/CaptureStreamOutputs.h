#pragma once

#include "platform/audio/SystemAudioSource.h"
#include "platform/screen/CaptureStream.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ReconnectingSystemAudio;

// The outputs of one capture stream and the way it ends, for the streams whose samples come from
// threads of their own. Samples go to each output of their type on that output's queue until a
// stop is asked; the first failure is kept and wakes the stream's thread, which tells the delegate
// once it ends unless the stop was asked for; system audio, once started, runs on the stream's
// clock, and its loss is reported while the stream neither stops nor fails.
class CaptureStreamOutputs
{
public:
    CaptureStreamOutputs(CaptureStream &stream, CaptureStreamDelegate *delegate);
    ~CaptureStreamOutputs();

    CaptureStreamOutputs(const CaptureStreamOutputs &) = delete;
    CaptureStreamOutputs &operator=(const CaptureStreamOutputs &) = delete;

    // Throws TextError once the stream runs.
    void add(StreamOutputType type, CaptureStream::SampleHandler handler, CallbackQueue queue);
    bool isStarted() const;
    void markStarted(MediaClock clock);
    std::optional<MediaClock> clock() const;

    // Delivers the source's buffers as audio samples. Throws TextError when it cannot be started.
    void startSystemAudio(std::unique_ptr<SystemAudioSource> source, const MediaClock &clock);
    void stopSystemAudio();

    // Hands `sample` to the outputs of `type`; nothing once a stop was asked.
    void deliver(const SampleBuffer &sample, StreamOutputType type);
    // Ends capture because the content or the server went away; the first reason is kept.
    void fail(const QString &error);
    std::optional<QString> failure() const;
    // Asks the stream to stop; true when it had been started.
    bool requestStop();

    // Waits until a stop is asked or capture fails (true), or `done` holds or the host clock
    // reaches `hostTime` (false). `done` is read under this one's lock; whoever changes what it
    // reads calls wake() afterwards.
    bool waitUntil(int64_t hostTime, const std::function<bool()> &done = {});
    void wake();

    // The stream's thread ends: unless a stop was asked, system audio ends and the delegate hears
    // why capture failed.
    void reportFailure();

private:
    // The sound server went away: the picture goes on without system audio until it is back.
    void loseSystemAudio(const QString &error);

    struct Output
    {
        StreamOutputType type;
        CaptureStream::SampleHandler handler;
        CallbackQueue queue;
    };

    CaptureStream &m_stream;
    CaptureStreamDelegate *const m_delegate;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<Output> m_outputs;
    std::optional<MediaClock> m_clock;
    std::optional<QString> m_failure;
    bool m_started = false;
    bool m_stopRequested = false;
    std::unique_ptr<ReconnectingSystemAudio> m_systemAudio;
};
