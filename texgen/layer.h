// layer.h — private to texgen/: pixel and channel helpers shared by the operations, and the row bands
// that the heavy passes are split into.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/base.h"
#include "fpu/fpu.h"
#include "texgen/texgen.h"

// The argument (i + phase) * pi / halfPeriod of the sine pattern's and the wave warp's waves.  A
// half-period of 0 is taken as an infinitely long one: the argument is 0 everywhere instead of a
// division by zero.
inline Extended waveArgument(uint32_t i, uint32_t phase, uint32_t halfPeriod)
{
    if (halfPeriod == 0) {
        return Extended{0.0};
    }
    return static_cast<Extended>(i + phase) * pi / halfPeriod;
}

// Bit position of channel c (0 red, 1 green, 2 blue).  The interpreter lets no c above 2 through.
constexpr uint32_t channelShift(uint32_t c)
{
    return 16 - 8 * c;
}

constexpr uint32_t channelOf(PixelRGB pixel, uint32_t shift)
{
    return pixel >> shift & 0xFF;
}

// The channel-writing rule: the other two colours stay, the top byte becomes 0.
constexpr PixelRGB withChannel(PixelRGB pixel, uint32_t shift, uint32_t value)
{
    return (pixel & (0xFFFFFFu - (0xFFu << shift))) | value << shift;
}

// trunc(i + offset) for a whole number i >= 0 and an offset of magnitude below 2^30 (the waves keep
// theirs within 255), without floating point per pixel:
// with n = trunc(offset), the sum rounded toward zero truncates to i + n, or to i + n - 1 when offset
// has a negative fraction and i + n >= 1 (the sum is then positive and just below i + n).
struct WholePlusOffset {
    int32_t n = 0;
    bool negativeFraction = false;

    static WholePlusOffset of(Extended offset)
    {
        const int32_t n = truncToInt32(offset);
        return {n, offset < static_cast<Extended>(n)};
    }
    int32_t operator()(int32_t i) const
    {
        const int32_t sum = i + n;
        return negativeFraction && sum >= 1 ? sum - 1 : sum;
    }
};

// Copies count pixels in blocks of 64 bytes (then singly), not with one memcpy: Arena blocks are only
// 4-byte aligned, and the C library's copy of large blocks (rep movsb) runs at a tenth of its speed on
// this hardware when the two addresses differ in their alignment.
inline void copyPixels(PixelRGB* destination, const PixelRGB* source, uint32_t count)
{
    constexpr uint32_t block = 16;
    uint32_t i = 0;
    for (; i + block <= count; i += block) {
        unsigned char bytes[block * sizeof(PixelRGB)];
        std::memcpy(bytes, source + i, sizeof bytes);
        std::memcpy(destination + i, bytes, sizeof bytes);
    }
    for (; i < count; ++i) {
        destination[i] = source[i];
    }
}

// Runs pixelBand(first, end) over the pixel indices 0..65535 in bands of whole rows, as forEachRowBand.
template <class F>
void forEachPixelBand(const F& pixelBand)
{
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) { pixelBand(firstRow << 8, endRow << 8); });
}

// A whole layer copied or cleared in bands: at start-up these passes, between the operations, would
// otherwise be the largest part of the work left to the calling thread alone.
inline void copyLayer(PixelRGB* destination, const PixelRGB* source)
{
    forEachPixelBand([=](uint32_t first, uint32_t end) {
        copyPixels(destination + first, source + first, end - first);
    });
}

inline void clearLayer(PixelRGB* layer)
{
    forEachPixelBand([=](uint32_t first, uint32_t end) {
        std::memset(layer + first, 0, (end - first) * sizeof(PixelRGB));
    });
}
