#pragma once

#include "platform/media/AudioTime.h"
#include "platform/media/PcmBuffer.h"

#include <QString>

#include <functional>

// The default microphone as an input node: its format, and a tap that receives what it records.
class AudioInput
{
public:
    // Runs on the input's own audio thread, which it must not stop from there; the buffer is valid
    // only during the call.
    using TapBlock = std::function<void(const PcmBuffer &buffer, const AudioTime &when)>;
    // Runs on the input's own thread, which it must not stop from there.
    using FailureBlock = std::function<void(const QString &error)>;

    virtual ~AudioInput() = default;

    // The format of the input node's bus 0 (standard format at the source's rate and channels).
    virtual PcmFormat inputFormat() = 0;
    // Buffers of `bufferSize` frames in `format`, each with the host time of its first frame and its
    // sample position since start. One tap at a time; a new format takes effect at the next start().
    virtual void installTap(uint32_t bufferSize, const PcmFormat &format, TapBlock block) = 0;
    virtual void removeTap() = 0;
    // Told when the running input stops by itself (its source or the sound server went away);
    // never after stop() has returned.
    virtual void setFailureHandler(FailureBlock block) = 0;

    virtual void prepare() = 0;
    // Throws TextError when the source cannot be opened.
    virtual void start() = 0;
    // Once it returns, the tap is not called again until the next start().
    virtual void stop() = 0;
};
