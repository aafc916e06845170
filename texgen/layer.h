// layer.h — private to texgen/: pixel and channel helpers shared by the operations, and the row bands
// that the heavy passes are split into.
#pragma once

#include <cstdint>
#include <cstring>

#include "texgen/texgen.h"

// The double constant the intro computes its angles with (not the x87's own, longer pi).
inline constexpr long double pi = 3.141592653589793;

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

inline void copyLayer(PixelRGB* destination, const PixelRGB* source)
{
    std::memcpy(destination, source, textureBytes);
}

// Runs rowBand(firstRow, endRow) over rows 0..255 in bands, on the generator's worker threads where
// there are any.  The bands are disjoint and every band's result depends only on its rows, so the
// outcome is the same as one call over all rows.  Workers run in the floating-point mode of the thread
// that calls forEachRowBand.
void forEachRowBand(void (*rowBand)(const void* context, uint32_t firstRow, uint32_t endRow), const void* context);

template <class F>
void forEachRowBand(const F& rowBand)
{
    forEachRowBand(
        [](const void* context, uint32_t firstRow, uint32_t endRow) {
            (*static_cast<const F*>(context))(firstRow, endRow);
        },
        &rowBand);
}

// Joins the worker threads (started again by the next forEachRowBand).
void stopRowWorkers();
