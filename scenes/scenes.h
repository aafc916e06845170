// scenes.h — effects and scenes: the font and the title zoom with the two 2D blits, the shade sampler
// and its tables, and the five scenes of the schedule, each an init routine run once at start-up and a
// draw routine run once per frame.
#pragma once

#include <cstdint>

#include "display/display.h"

// ---------------------------------------------------------------------------------------------------
// Pictures and blits
// ---------------------------------------------------------------------------------------------------

// A rendered title text: width x height PixelRGB from the Arena, all zero (black) when new.
struct TextBitmap {
    int32_t width;
    int32_t height;
    PixelRGB* pixels;
};

// Draws the sourceWidth x sourceHeight picture scaled to w x h with its top-left corner at (x, y),
// adding it channel by channel with saturation (the destination's top byte stays).  Columns step in
// 16.16 fixed point, rows by a single-precision step; the layout and clipping come from ScreenGeometry
// (width, height and pixelCount).  The source may hold at most 65536 pixels.
void blitScaledAdditive(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sourceWidth, int32_t sourceHeight,
                        const PixelRGB* source, PixelRGB* destination);

// Copies the w x h picture unscaled and opaquely to (x, y), clipped by ScreenGeometry.
void blitPicture(int32_t x, int32_t y, int32_t w, int32_t h, const PixelRGB* source, PixelRGB* destination);
