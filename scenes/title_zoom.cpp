// title_zoom.cpp — a title bitmap swelling and shrinking about the screen centre with the music's clock.
#include <algorithm>

#include "fpu/fpu.h"
#include "scenes/scenes.h"

namespace {

constexpr int32_t centreColumn = 79;
constexpr int32_t centreRow = 49;
// The sine's period is 2 pi * 4200 demoTime units, about 6.6 s.  A single-precision constant; the
// division, the sine and the rest are carried in extended precision.
constexpr float zoomPeriod = 4200.0f;

Extended zoomSine(int32_t t)
{
    return x87Sin(static_cast<Extended>(t) / static_cast<Extended>(zoomPeriod));
}

}  // namespace

void drawTitleZoom(const TextBitmap& bitmap, int32_t d, PixelRGB* target)
{
    // Keeps 2d within 32 bits; the program's zoom values lie between -240 and 240.
    d = std::clamp(d, -(1 << 29), 1 << 29);
    const int32_t q = d / 8;
    blitScaledAdditive(centreColumn - d, centreRow - q, 2 * d, 2 * q, bitmap.width, bitmap.height, bitmap.pixels,
                       target);
}

int32_t titleZoomValue(int32_t t)
{
    return truncToInt32(zoomSine(t) * 240);
}

int32_t finalTitleZoomValue(int32_t t)
{
    return truncToInt32(zoomSine(t) * 60 + 66);
}
