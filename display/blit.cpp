// blit.cpp — the two picture blits shared by the title zoom, the flash pictures and the glow sprites.
//
// Both clip each row once and then run a short loop over the visible columns only.  Skipping the
// clipped columns moves the source on exactly as stepping through them would: the scaled blit's
// accumulator advances by xStep per skipped column (modulo 2^32, as it wraps), the copy by one pixel.
#include <algorithm>
#include <array>
#include <cstring>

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

// Four pixels as sixteen bytes in one value of the compilers' vector extension, whose operations work
// byte by byte: g++ and clang++ make them the vector unit's instructions on every CPU that has one
// (SSE2, NEON, WebAssembly's SIMD) and plain code on one that has not.
using PixelLanes = uint8_t __attribute__((vector_size(16)));

// min(a + b, 255) per byte, the SaturateTable sum: b is limited to the room left above a.  With the
// source's top byte cleared the destination's stays.
inline PixelLanes addSaturatedLanes(PixelLanes a, PixelLanes b)
{
    const PixelLanes room = ~a;
    return a + (b < room ? b : room);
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
    const auto xStep = static_cast<uint32_t>(truncToInt64(static_cast<Extended>(sourceWidth) * Extended{65536.0} / w));
    // Rows: the step is stored as a single-precision value, and its rounding shows (h = 6 of a 32-row
    // source takes row 15 for output row 3, not 16).
    const auto yStep = static_cast<float>(static_cast<Extended>(sourceHeight) / h);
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
        const int32_t s = truncToInt32(static_cast<Extended>(r) * yStep);
        // A row ends at the destination's width, and never runs past its pixelCount.
        const int64_t end =
            std::min({static_cast<int64_t>(x) + w, static_cast<int64_t>(g.width), g.pixelCount - rowOffset});
        // Row s starts s * sourceWidth pixels in, modulo the accumulator's 2^32: worked out in unsigned
        // 32-bit arithmetic, which wraps where a 64-bit signed product of a huge source would overflow.
        uint32_t accumulator = static_cast<uint32_t>(s) * static_cast<uint32_t>(sourceWidth) * 65536u + skipped;
        PixelRGB* out = destination + rowOffset;
        int64_t c = first;
        // Four columns at a time.
        for (; c + 4 <= end; c += 4) {
            const uint32_t i0 = accumulator >> 16;
            const uint32_t i1 = (accumulator + xStep) >> 16;
            const uint32_t i2 = (accumulator + 2 * xStep) >> 16;
            const uint32_t i3 = (accumulator + 3 * xStep) >> 16;
            if (std::max({i0, i1, i2, i3}) >= sourcePixels) {
                break;  // the rest of the row one column at a time, reading nothing beyond the source
            }
            accumulator += 4 * xStep;
            const std::array<PixelRGB, 4> colours = {source[i0] & 0x00FFFFFFu, source[i1] & 0x00FFFFFFu,
                                                     source[i2] & 0x00FFFFFFu, source[i3] & 0x00FFFFFFu};
            PixelLanes sum;
            PixelLanes add;
            std::memcpy(&sum, out + c, sizeof sum);
            std::memcpy(&add, colours.data(), sizeof add);
            sum = addSaturatedLanes(sum, add);
            std::memcpy(out + c, &sum, sizeof sum);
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
