#pragma once

#include <cstdint>

class PixelBuffer;

// The planes of a 4:2:0 picture to write into: Y at full size, Cb and Cr at half the width and
// height (rounded up), each with its own stride.
struct Yuv420Planes
{
    uint8_t *y;
    uint8_t *cb;
    uint8_t *cr;
    int yStride;
    int cbStride;
    int crStride;
};

// Converts a BGRA picture to 4:2:0 of the same size, BT.709 limited range, each chroma sample
// the average of its 2 × 2 pixels (at the edge of an odd size, of those there are). Measured on a
// 1080p frame on one core: about 1 ms with AVX2, where FFmpeg's conversion of the same frame takes
// 7-12 ms bilinear, 4-5 ms with full horizontal chroma and 7-10 ms area-averaged.
void convertBgraToYuv420(const PixelBuffer &source, const Yuv420Planes &target);
