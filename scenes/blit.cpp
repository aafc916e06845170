// blit.cpp — the two picture blits shared by the title zoom, the flash pictures and the glow sprites.
#include "fpu/fpu.h"
#include "scenes/scenes.h"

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
    // The accumulator's integer part is 16 bits: at most 65536 source pixels are reachable.
    const int64_t sourcePixels = static_cast<int64_t>(sourceWidth) * sourceHeight;
    for (int32_t r = 0; r < h; ++r) {
        const int64_t rowOffset = (static_cast<int64_t>(y) + r) * g.width;
        if (rowOffset >= g.pixelCount) {
            break;
        }
        if (rowOffset < 0) {
            continue;
        }
        const int32_t s = truncToInt32(static_cast<long double>(r) * yStep);
        auto accumulator = static_cast<uint32_t>(static_cast<int64_t>(s) * sourceWidth * 65536);
        PixelRGB* out = destination + rowOffset;
        for (int64_t c = x; c < static_cast<int64_t>(x) + w; ++c, accumulator += xStep) {
            if (c >= g.width || rowOffset + c >= g.pixelCount) {
                break;
            }
            if (c < 0) {
                continue;
            }
            const uint32_t index = accumulator >> 16;
            if (index >= sourcePixels) {
                continue;  // a source smaller than the accumulator's reach: nothing is read outside it
            }
            const PixelRGB src = source[index];
            PixelRGB& dst = out[c];
            dst = (dst & 0xFF000000u) | static_cast<uint32_t>(saturate[(dst >> 16 & 255) + (src >> 16 & 255)]) << 16 |
                  static_cast<uint32_t>(saturate[(dst >> 8 & 255) + (src >> 8 & 255)]) << 8 |
                  saturate[(dst & 255) + (src & 255)];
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
    // The source moves on by one picture row for every row, drawn or skipped, and by one pixel for every
    // column, drawn or clipped.
    for (int64_t r = 0; r < h; ++r) {
        const int64_t rowOffset = (y + r) * g.width;
        if (rowOffset >= g.pixelCount) {
            break;
        }
        if (rowOffset < 0) {
            continue;
        }
        const PixelRGB* in = source + r * w;
        for (int64_t k = 0; k < w; ++k) {
            const int64_t column = x + k;
            if (column >= 0 && column < g.width && rowOffset + column < g.pixelCount) {
                destination[rowOffset + column] = in[k];
            }
        }
    }
}
