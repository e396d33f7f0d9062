#pragma once

#include "platform/media/AudioTime.h"
#include "platform/media/PcmBuffer.h"

// A source of the offline mixer that plays scheduled buffers, each at its sample time counted at its
// own rate from the moment the node started playing. Buffers play in the order scheduled; one whose
// time has passed plays right after the one before it.
class PlayerNode
{
public:
    virtual ~PlayerNode() = default;

    // The buffer is copied; its format must be the node's connection format.
    virtual void scheduleBuffer(const PcmBuffer &buffer, const AudioTime &when) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};
