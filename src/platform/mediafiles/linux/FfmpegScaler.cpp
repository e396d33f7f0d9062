/*
 * Resizes pictures in two ways: with an FFmpeg context for any sizes and formats it accepts, or by
 * averaging 2 × 2 blocks of BGRA. isTwiceTheSize() has to hold before halveBgra() is called, which
 * takes its bounds from the target alone and reads twice as many rows and columns from the source.
 */
#include "platform/mediafiles/linux/FfmpegScaler.h"

#include "platform/media/PixelBuffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

SwsContext *makeFfmpegScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int width, int height,
                             AVPixelFormat format, int threads)
{
    // Allocated empty and set up by options, because the thread count must be known before
    // sws_init_context().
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

bool isTwiceTheSize(const PixelBuffer &source, int width, int height)
{
    return width > 0 && height > 0 && source.width() == 2 * width && source.height() == 2 * height;
}

void halveBgra(const PixelBuffer &source, PixelBuffer &target)
{
    const int width = target.width();
    for (int y = 0; y < target.height(); ++y) {
        const uint8_t *top = source.row(2 * y);
        const uint8_t *bottom = source.row(2 * y + 1);
        uint8_t *out = target.row(y);
        int x = 0;
#if defined(__SSE2__)
        // Four target pixels from eight source pixels of each row, summed in 16 bits.
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi16(2);
        // Averages four source pixels of each row into two, still 16 bits a channel, as four times
        // 255 overflows a byte. Adding 2 before the shift rounds: 10, 20, 30 and 42 sum to 102,
        // and 104 / 4 gives 26.
        const auto sumOfFour = [&](const uint8_t *upper, const uint8_t *lower) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lower));
            const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            const __m128i pairs = _mm_unpacklo_epi64(_mm_add_epi16(low, _mm_srli_si128(low, 8)), _mm_add_epi16(high, _mm_srli_si128(high, 8)));
            return _mm_srli_epi16(_mm_add_epi16(pairs, two), 2);
        };
        // Each step reads 32 bytes of both rows, 8 for each target pixel; the bound keeps that
        // inside the row.
        for (; x + 4 <= width; x += 4) {
            const __m128i first = sumOfFour(top + 8 * x, bottom + 8 * x);
            const __m128i second = sumOfFour(top + 8 * x + 16, bottom + 8 * x + 16);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * x), _mm_packus_epi16(first, second));
        }
#endif
        // The columns left over, or all of them without SSE2, with the same rounding, so no seam
        // shows.
        for (; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                out[4 * x + c] = uint8_t((top[8 * x + c] + top[8 * x + 4 + c] + bottom[8 * x + c] + bottom[8 * x + 4 + c] + 2) / 4);
    }
}
