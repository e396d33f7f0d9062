#pragma once

#include <cstdint>

// Status codes of the media primitives (signed 32-bit, 0 = no error), carried by errors above.
using MediaStatus = int32_t;

namespace MediaStatusCode {
constexpr MediaStatus noError = 0;
constexpr MediaStatus paramError = -50;
constexpr MediaStatus invalidSampleCount = -12731;
constexpr MediaStatus bufferSizeMismatch = -12771;
} // namespace MediaStatusCode
