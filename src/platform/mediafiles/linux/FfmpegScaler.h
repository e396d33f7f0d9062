#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

class PixelBuffer;
struct SwsContext;

// A picture converter from one size and format to another on `threads` slice threads, with
// bilinear scaling; null when FFmpeg refuses the conversion. The caller frees it.
SwsContext *makeFfmpegScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int width, int height,
                             AVPixelFormat format, int threads);

// Whether `source` is exactly twice `width` × `height` in both directions, as a display at twice
// the density is twice the encoded size: halveBgra() then scales it.
bool isTwiceTheSize(const PixelBuffer &source, int width, int height);

// Halves a BGRA picture into `target` (half its width and height), each pixel the rounded average
// of its 2 × 2 source pixels: the area average that keeps one-pixel lines and text as grey
// rather than dropping or aliasing them. Measured for 3840 × 2160 to 1920 × 1080 4:2:0 on one core:
// this and the same-size conversion to 4:2:0 (BgraToYuv420) take 2 + 1 ms a frame, where FFmpeg's
// own scaling takes 24 ms bilinear, 25 ms area, 27 ms bicubic, 16 ms fast-bilinear (which aliases
// text) and 8 ms nearest-point (which drops three pixels in four).
void halveBgra(const PixelBuffer &source, PixelBuffer &target);
