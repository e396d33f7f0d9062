#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

struct SwsContext;

// A picture converter from one size and format to another on `threads` slice threads, with
// bilinear scaling; null when FFmpeg refuses the conversion. The caller frees it.
SwsContext *makeFfmpegScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int width, int height,
                             AVPixelFormat format, int threads);
