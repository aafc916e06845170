// engine3d_support.cpp — fixture, test textures and guarded targets of the 3D engine's tests.
#include "tests/engine3d_support.h"

#include <algorithm>
#include <array>

#include "screen_setup.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

// Resets shared state between tests and supplies their textures, guard check and worlds. The reset
// sets up the screen and then empties the global engine record, so nothing an earlier test left
// there survives. Both textures are built on first call in function-local statics, outside that
// reset, so their pointers stay valid across tests.
void engine3dTestReset()
{
    setUpScreen();
    engine3d = {};
}

const PixelRGB* coordinateTexture()
{
    static const std::vector<PixelRGB> texture = [] {
        std::vector<PixelRGB> t(texturePixels);
        for (uint32_t v = 0; v < 256; ++v) {
            for (uint32_t u = 0; u < 256; ++u) {
                t[v * 256 + u] = v << 8 | u;
            }
        }
        return t;
    }();
    return texture.data();
}

namespace {

// An "F" in an 8 x 10 cell grid: the stem on the left, the bars at the top and in the middle.
bool insideF(uint32_t x, uint32_t y)
{
    if (x >= 64 || y >= 80) {
        return false;
    }
    const uint32_t cx = x / 8;
    const uint32_t cy = y / 8;
    // Cells are 8 texels wide, so the stem is 16 wide and the middle bar covers rows 32 to 47 out
    // to x = 47.
    return (cx <= 1) || (cy <= 1) || (cy >= 4 && cy <= 5 && cx <= 5);
}

}  // namespace

const PixelRGB* pictureTexture()
{
    static const std::vector<PixelRGB> texture = [] {
        std::vector<PixelRGB> t(texturePixels);
        constexpr std::array<PixelRGB, 4> quadrant = {0xC02020, 0x20C020, 0x2020C0, 0xC0C020};
        for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                PixelRGB p = quadrant[(y / 128) * 2 + x / 128];
                const uint32_t lx = x % 128;
                const uint32_t ly = y % 128;
                if (lx >= 24 && ly >= 24 && insideF(lx - 24, ly - 24)) {
                    // The letter is tested before the grid, so grid lines that cross it, such as x
                    // = 32, stay hidden.
                    p = 0xF0F0F0;
                } else if (x % 32 == 0 || y % 32 == 0) {
                    p = 0x101010;
                }
                t[y * 256 + x] = p;
            }
        }
        return t;
    }();
    return texture.data();
}

bool GuardedTarget::guardsIntact() const
{
    const auto isMarker = [](PixelRGB p) { return p == marker; };
    // The target occupies 16384 to 32383, so the zones checked are 0 to 16383 and 32384 to 48767.
    return std::all_of(storage_.begin(), storage_.begin() + guardPixels, isMarker) &&
           std::all_of(storage_.begin() + guardPixels + 16000, storage_.end(), isMarker);
}

World* newWorld()
{
    World* world = allocArrayOrDie<World>(1);
    createWorld(world);
    return world;
}
