#pragma once

#include "platform/media/AudioTime.h"
#include "platform/media/PcmBuffer.h"
#include "platform/audio/PlayerNode.h"

#include <cstdint>
#include <functional>
#include <memory>

// An audio engine that renders on request (manual rendering): player nodes attached to its main
// mixer, mixed into the manual-rendering format.
class OfflineMixer
{
public:
    enum class RenderStatus { success, insufficientDataFromInputNode, cannotDoInCurrentContext, error };
    // Sees what one player node is given, as it is given.
    using ScheduledAudioObserver = std::function<void(const PcmBuffer &buffer, const AudioTime &when)>;

    virtual ~OfflineMixer() = default;

    // Throws TextError when the format or frame count cannot be rendered.
    virtual void enableManualRenderingMode(const PcmFormat &format, uint32_t maximumFrameCount) = 0;
    virtual PcmFormat manualRenderingFormat() const = 0;
    virtual uint32_t manualRenderingMaximumFrameCount() const = 0;
    // Frames rendered so far.
    virtual int64_t manualRenderingSampleTime() const = 0;

    // A new player node attached to the main mixer and connected in `format`.
    virtual std::shared_ptr<PlayerNode> attachPlayerNode(const PcmFormat &format) = 0;
    // `makeObserver` is asked once for each player node, those attached and those to come, with the
    // node's format; the node then hands every buffer scheduled on it to that observer too (an
    // empty one sees nothing).
    virtual void observeScheduledAudio(std::function<ScheduledAudioObserver(const PcmFormat &nodeFormat)> makeObserver) = 0;

    virtual void prepare() = 0;
    // Throws TextError when manual rendering is not enabled.
    virtual void start() = 0;
    virtual void stop() = 0;

    // Renders `frameCount` frames into `buffer` (in the manual-rendering format) and sets its frame
    // length. Throws TextError when the scheduled audio cannot be read back.
    virtual RenderStatus renderOffline(uint32_t frameCount, PcmBuffer &buffer) = 0;

    static const char *statusName(RenderStatus status);
};
