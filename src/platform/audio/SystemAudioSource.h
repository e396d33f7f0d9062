#pragma once

#include "platform/media/CallbackQueue.h"
#include "platform/media/MediaClock.h"
#include "platform/media/SampleBuffer.h"

#include <QString>

#include <functional>

// What the computer plays (on Linux the monitor of the default output), as audio sample buffers
// in the standard format (deinterleaved float) at the source's own rate and channel count. Each
// buffer's presentation time is the moment its first sample was played, on the clock given to
// start(); its duration is one sample (1 / rate). Buffers carry one attachments dictionary with
// frameStatusKey = complete, like a capture stream's frames.
class SystemAudioSource
{
public:
    using SampleHandler = std::function<void(const SampleBuffer &)>;
    using StopHandler = std::function<void(const QString &error)>;

    virtual ~SystemAudioSource() = default;

    // Begins delivering buffers to `onSample` through `queue`, in order. Throws TextError when the
    // audio server cannot be reached or the source cannot be opened. `onStoppedWithError`, also
    // called through `queue`, reports a source that ended by itself (the server went away).
    virtual void start(const MediaClock &clock, CallbackQueue queue, SampleHandler onSample,
                       StopHandler onStoppedWithError) = 0;
    // Stops capture; once it returns no further callback is submitted. Safe to call twice.
    virtual void stop() = 0;

    // The format of the buffers this source delivers (known before start).
    virtual PcmFormat format() const = 0;
};
