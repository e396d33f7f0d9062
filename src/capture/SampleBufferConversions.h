#pragma once

#include "platform/media/MediaTime.h"
#include "platform/media/PcmBuffer.h"
#include "platform/media/SampleBuffer.h"

#include <optional>

// The two conversions between audio sample buffers and PCM buffers that a recording needs.
namespace SampleBufferConversions {

// A sample buffer carrying `pcm`'s audio, presented at `presentationTimeStamp`; throws
// SampleBufferError (after an error report, category "CMSampleBuffer").
SampleBuffer create(const PcmBuffer &pcm, const MediaTime &presentationTimeStamp, int64_t sampleCount);

// A PCM buffer holding the sample buffer's audio; none when no buffer can be made for its format.
std::optional<PcmBuffer> create(const SampleBuffer &sampleBuffer);

} // namespace SampleBufferConversions
