#include "platform/mediafiles/linux/BgraToYuv420.h"

#include "platform/media/PixelBuffer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CORVANE_HAS_AVX2_KERNEL 1
#endif

namespace {

// BT.709 coefficients scaled to limited range (219 levels of luma, 224 of chroma) in units of
// 2^-15; each chroma row sums to zero, so grey has no colour.
constexpr int yFromR = 5983, yFromG = 20127, yFromB = 2032;
constexpr int cbFromR = -3298, cbFromG = -11094, cbFromB = 14392;
constexpr int crFromR = 14392, crFromG = -13072, crFromB = -1320;
constexpr int lumaShift = 15;
constexpr int lumaOffset = (16 << lumaShift) + (1 << (lumaShift - 1));
// Chroma comes from the sum of four pixels: two more bits.
constexpr int chromaShift = lumaShift + 2;
constexpr int chromaOffset = (128 << chromaShift) + (1 << (chromaShift - 1));

uint8_t lumaOf(const uint8_t *pixel)
{
    return uint8_t((yFromB * pixel[0] + yFromG * pixel[1] + yFromR * pixel[2] + lumaOffset) >> lumaShift);
}

// Luma of the pixels [from, to) of a row pair, and the chroma of their pixel pairs; `to` - `from`
// even, except at the end of an odd width, where the last column counts twice.
void convertSpan(const uint8_t *top, const uint8_t *bottom, uint8_t *yTop, uint8_t *yBottom, uint8_t *cb, uint8_t *cr,
                 int from, int to, int width)
{
    for (int x = from; x < to; x += 2) {
        const int right = x + 1 < width ? x + 1 : x;
        const uint8_t *quad[4] = {top + 4 * x, top + 4 * right, bottom + 4 * x, bottom + 4 * right};
        yTop[x] = lumaOf(quad[0]);
        yBottom[x] = lumaOf(quad[2]);
        if (right != x) {
            yTop[right] = lumaOf(quad[1]);
            yBottom[right] = lumaOf(quad[3]);
        }
        int b = 0, g = 0, r = 0;
        for (const uint8_t *pixel : quad) {
            b += pixel[0];
            g += pixel[1];
            r += pixel[2];
        }
        cb[x / 2] = uint8_t((cbFromB * b + cbFromG * g + cbFromR * r + chromaOffset) >> chromaShift);
        cr[x / 2] = uint8_t((crFromB * b + crFromG * g + crFromR * r + chromaOffset) >> chromaShift);
    }
}

#if defined(CORVANE_HAS_AVX2_KERNEL)
#define AVX2_KERNEL __attribute__((target("avx2"), always_inline)) inline

// Eight pixels as 16-bit channels: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 (AVX2 works in 128-bit
// lanes).
struct EightPixels
{
    __m256i low, high;
};

AVX2_KERNEL EightPixels widen(const uint8_t *pixels)
{
    const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels));
    return {_mm256_unpacklo_epi8(packed, _mm256_setzero_si256()), _mm256_unpackhi_epi8(packed, _mm256_setzero_si256())};
}

// Per pixel in BGRA order; the alpha's weight is zero.
AVX2_KERNEL __m256i weights(int b, int g, int r)
{
    return _mm256_setr_epi16(short(b), short(g), short(r), 0, short(b), short(g), short(r), 0, short(b), short(g), short(r), 0,
                             short(b), short(g), short(r), 0);
}

// Luma of eight pixels, in order, as 32-bit values.
AVX2_KERNEL __m256i luma(const EightPixels &eight)
{
    const __m256i lumaWeights = weights(yFromB, yFromG, yFromR);
    const __m256i sums = _mm256_hadd_epi32(_mm256_madd_epi16(eight.low, lumaWeights), _mm256_madd_epi16(eight.high, lumaWeights));
    return _mm256_srli_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(lumaOffset)), lumaShift);
}

// Channel sums of the four 2 x 2 blocks of eight pixels in two rows: blocks 0, 1 | 2, 3.
AVX2_KERNEL __m256i blocks(const EightPixels &upper, const EightPixels &lower)
{
    const __m256i low = _mm256_add_epi16(upper.low, lower.low);
    const __m256i high = _mm256_add_epi16(upper.high, lower.high);
    return _mm256_add_epi16(_mm256_unpacklo_epi64(low, high), _mm256_unpackhi_epi64(low, high));
}

// One chroma component of eight blocks, in order, as 32-bit values.
AVX2_KERNEL __m256i chroma(__m256i first, __m256i second, __m256i componentWeights)
{
    const __m256i sums = _mm256_hadd_epi32(_mm256_madd_epi16(first, componentWeights), _mm256_madd_epi16(second, componentWeights));
    const __m256i values = _mm256_srli_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(chromaOffset)), chromaShift);
    return _mm256_permutevar8x32_epi32(values, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

// Sixteen pixels of a row pair at a time: the same integer arithmetic as convertSpan(), so both
// give the same bytes. Returns how many pixels it converted.
__attribute__((target("avx2"))) int convertRowPairAvx2(const uint8_t *top, const uint8_t *bottom, uint8_t *yTop, uint8_t *yBottom,
                                                       uint8_t *cb, uint8_t *cr, int width)
{
    const __m256i cbWeights = weights(cbFromB, cbFromG, cbFromR);
    const __m256i crWeights = weights(crFromB, crFromG, crFromR);
    // Groups of four bytes back into pixel order after packing, which works per lane.
    const __m256i byteOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const EightPixels topFirst = widen(top + 4 * x), topSecond = widen(top + 4 * x + 32);
        const EightPixels bottomFirst = widen(bottom + 4 * x), bottomSecond = widen(bottom + 4 * x + 32);
        const __m256i topLuma = _mm256_packs_epi32(luma(topFirst), luma(topSecond));
        const __m256i bottomLuma = _mm256_packs_epi32(luma(bottomFirst), luma(bottomSecond));
        const __m256i lumaBytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(topLuma, bottomLuma), byteOrder);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(yTop + x), _mm256_castsi256_si128(lumaBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(yBottom + x), _mm256_extracti128_si256(lumaBytes, 1));

        const __m256i firstBlocks = blocks(topFirst, bottomFirst), secondBlocks = blocks(topSecond, bottomSecond);
        const __m256i chromaWords =
            _mm256_packs_epi32(chroma(firstBlocks, secondBlocks, cbWeights), chroma(firstBlocks, secondBlocks, crWeights));
        const __m256i chromaBytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(chromaWords, chromaWords), byteOrder);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(cb + x / 2), _mm256_castsi256_si128(chromaBytes));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(cr + x / 2), _mm_srli_si128(_mm256_castsi256_si128(chromaBytes), 8));
    }
    return x;
}

bool hasAvx2()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

} // namespace

void convertBgraToYuv420(const PixelBuffer &source, const Yuv420Planes &target)
{
    const int width = source.width(), height = source.height();
    for (int y = 0; y < height; y += 2) {
        // The last row of an odd height is its own pair: its Y is written twice, the same.
        const int below = y + 1 < height ? y + 1 : y;
        const uint8_t *top = source.row(y), *bottom = source.row(below);
        uint8_t *yTop = target.y + ptrdiff_t(y) * target.yStride, *yBottom = target.y + ptrdiff_t(below) * target.yStride;
        uint8_t *cb = target.cb + ptrdiff_t(y / 2) * target.cbStride, *cr = target.cr + ptrdiff_t(y / 2) * target.crStride;
        int converted = 0;
#if defined(CORVANE_HAS_AVX2_KERNEL)
        if (hasAvx2())
            converted = convertRowPairAvx2(top, bottom, yTop, yBottom, cb, cr, width);
#endif
        convertSpan(top, bottom, yTop, yBottom, cb, cr, converted, width, width);
    }
}
