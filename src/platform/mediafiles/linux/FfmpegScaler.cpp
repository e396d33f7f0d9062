#include "platform/mediafiles/linux/FfmpegScaler.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

SwsContext *makeFfmpegScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int width, int height,
                             AVPixelFormat format, int threads)
{
    SwsContext *scaler = sws_alloc_context();
    if (!scaler)
        return nullptr;
    av_opt_set_int(scaler, "srcw", sourceWidth, 0);
    av_opt_set_int(scaler, "srch", sourceHeight, 0);
    av_opt_set_pixel_fmt(scaler, "src_format", sourceFormat, 0);
    av_opt_set_int(scaler, "dstw", width, 0);
    av_opt_set_int(scaler, "dsth", height, 0);
    av_opt_set_pixel_fmt(scaler, "dst_format", format, 0);
    av_opt_set_int(scaler, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(scaler, "threads", threads, 0);
    if (sws_init_context(scaler, nullptr, nullptr) < 0) {
        sws_freeContext(scaler);
        return nullptr;
    }
    return scaler;
}
