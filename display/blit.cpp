// blit.cpp — the two picture blits shared by the title zoom, the flash pictures and the glow sprites.
//
// Both clip each row once and then run a short loop over the visible columns only.  Skipping the
// clipped columns moves the source on exactly as stepping through them would: the scaled blit's
// accumulator advances by xStep per skipped column (modulo 2^32, as it wraps), the copy by one pixel.
#include <emmintrin.h>

#include <algorithm>

#include "fpu/fpu.h"
#include "display/display.h"

namespace {

// The saturated sum of two pixels channel by channel; the destination's top byte stays.
inline PixelRGB addSaturated(PixelRGB dst, PixelRGB src, const uint8_t* saturate)
{
    return (dst & 0xFF000000u) | static_cast<uint32_t>(saturate[(dst >> 16 & 255) + (src >> 16 & 255)]) << 16 |
           static_cast<uint32_t>(saturate[(dst >> 8 & 255) + (src >> 8 & 255)]) << 8 |
           saturate[(dst & 255) + (src & 255)];
}

}  // namespace

void blitScaledAdditive(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sourceWidth, int32_t sourceHeight,
                        const PixelRGB* source, PixelRGB* destination)
{
    const ScreenGeometry& g = screenGeometry;
    if (w <= 0 || h <= 0 || x > g.width || static_cast<int64_t>(x) + w < 0 || y > g.height ||
        static_cast<int64_t>(y) + h < 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        return;
    }
    // Columns: a 16.16 count of source pixels per destination pixel, worked out in extended precision.
    const auto xStep = static_cast<uint32_t>(truncToInt64(static_cast<long double>(sourceWidth) * 65536.0L / w));
    // Rows: the step is stored as a single-precision value, and its rounding shows (h = 6 of a 32-row
    // source takes row 15 for output row 3, not 16).
    const auto yStep = static_cast<float>(static_cast<long double>(sourceHeight) / h);
    const uint8_t* saturate = colourTables.saturateTable;
    // The accumulator's integer part is 16 bits: at most 65536 source pixels are reachable, and a source
    // smaller than that is never read beyond its end.
    const int64_t sourcePixels = static_cast<int64_t>(sourceWidth) * sourceHeight;
    const int64_t first = std::max<int64_t>(x, 0);
    const auto skipped = static_cast<uint32_t>(static_cast<uint64_t>(first - x) * xStep);
    for (int32_t r = 0; r < h; ++r) {
        const int64_t rowOffset = (static_cast<int64_t>(y) + r) * g.width;
        if (rowOffset >= g.pixelCount) {
            break;
        }
        if (rowOffset < 0) {
            continue;
        }
        const int32_t s = truncToInt32(static_cast<long double>(r) * yStep);
        // A row ends at the destination's width, and never runs past its pixelCount.
        const int64_t end =
            std::min({static_cast<int64_t>(x) + w, static_cast<int64_t>(g.width), g.pixelCount - rowOffset});
        // Row s starts s * sourceWidth pixels in, modulo the accumulator's 2^32: worked out in unsigned
        // 32-bit arithmetic, which wraps where a 64-bit signed product of a huge source would overflow.
        uint32_t accumulator = static_cast<uint32_t>(s) * static_cast<uint32_t>(sourceWidth) * 65536u + skipped;
        PixelRGB* out = destination + rowOffset;
        int64_t c = first;
        // Four columns at a time: the saturated byte add of the vector unit is min(a + b, 255) per
        // channel, the SaturateTable sum, and with the source's top byte cleared the destination's stays.
        for (; c + 4 <= end; c += 4) {
            const uint32_t i0 = accumulator >> 16;
            const uint32_t i1 = (accumulator + xStep) >> 16;
            const uint32_t i2 = (accumulator + 2 * xStep) >> 16;
            const uint32_t i3 = (accumulator + 3 * xStep) >> 16;
            if (std::max({i0, i1, i2, i3}) >= sourcePixels) {
                break;  // the rest of the row one column at a time, reading nothing beyond the source
            }
            accumulator += 4 * xStep;
            const __m128i colours = _mm_and_si128(
                _mm_set_epi32(static_cast<int>(source[i3]), static_cast<int>(source[i2]), static_cast<int>(source[i1]),
                              static_cast<int>(source[i0])),
                _mm_set1_epi32(0x00FFFFFF));
            __m128i* at = reinterpret_cast<__m128i*>(out + c);
            _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), colours));
        }
        for (; c < end; ++c, accumulator += xStep) {
            const uint32_t index = accumulator >> 16;
            if (index < sourcePixels) {
                out[c] = addSaturated(out[c], source[index], saturate);
            }
        }
    }
}

void blitPicture(int32_t x, int32_t y, int32_t w, int32_t h, const PixelRGB* source, PixelRGB* destination)
{
    const ScreenGeometry& g = screenGeometry;
    if (w <= 0 || h <= 0 || x > g.width || static_cast<int64_t>(x) + w < 0 || y > g.height ||
        static_cast<int64_t>(y) + h < 0) {
        return;
    }
    // The source moves on by one picture row for every row, drawn or skipped.
    const int64_t first = std::max<int64_t>(-static_cast<int64_t>(x), 0);
    for (int64_t r = 0; r < h; ++r) {
        const int64_t rowOffset = (y + r) * g.width;
        if (rowOffset >= g.pixelCount) {
            break;
        }
        if (rowOffset < 0) {
            continue;
        }
        const int64_t end =
            std::min({static_cast<int64_t>(w), static_cast<int64_t>(g.width) - x, g.pixelCount - rowOffset - x});
        const PixelRGB* in = source + r * w;
        const int64_t at = rowOffset + x;
        for (int64_t k = first; k < end; ++k) {
            destination[at + k] = in[k];
        }
    }
}
