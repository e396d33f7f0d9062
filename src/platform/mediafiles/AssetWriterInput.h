#pragma once

#include "platform/media/CallbackQueue.h"
#include "platform/media/FormatDescription.h"
#include "platform/mediafiles/OutputSettings.h"
#include "platform/media/SampleBuffer.h"

#include <functional>
#include <variant>

// One track of an asset writer: takes sample buffers in presentation order and encodes them with
// its output settings. Made by MediaFactory; joins one writer at a time.
class AssetWriterInput
{
public:
    using Settings = std::variant<VideoSettings, AudioSettings>;

    virtual ~AssetWriterInput() = default;

    virtual FormatDescription::MediaType mediaType() const = 0;
    virtual const Settings &outputSettings() const = 0;

    // A real-time input never makes its caller wait: when the encoder falls behind it reports not
    // ready, so the caller drops rather than queues.
    virtual bool expectsMediaDataInRealTime() const = 0;
    virtual void setExpectsMediaDataInRealTime(bool realTime) = 0;

    virtual bool isReadyForMoreMediaData() const = 0;
    // False when the buffer is refused (not writing, finished, wrong kind, failed encoder); the
    // writer's status and error then tell why.
    virtual bool append(const SampleBuffer &buffer) = 0;
    virtual void markAsFinished() = 0;

    // Calls `block` through `queue` whenever the input is ready, until it is marked finished
    // (or its writer stops writing). The block appends while the input stays ready.
    virtual void requestMediaDataWhenReady(CallbackQueue queue, std::function<void()> block) = 0;
};
