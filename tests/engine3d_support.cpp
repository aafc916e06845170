// engine3d_support.cpp — fixture, test textures, guarded targets, hashes and PNG output of the 3D
// engine's tests.
#include "tests/engine3d_support.h"


#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "picture_file.h"
#include "screen_setup.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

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
    return std::all_of(storage_.begin(), storage_.begin() + guardPixels, isMarker) &&
           std::all_of(storage_.begin() + guardPixels + 16000, storage_.end(), isMarker);
}

uint64_t pictureHash(const PixelRGB* pixels)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < 16000; ++i) {
        for (int b = 0; b < 4; ++b) {
            h = (h ^ (pixels[i] >> (8 * b) & 255)) * 1099511628211ull;
        }
    }
    return h;
}

void writeTestPicture(const std::string& name, const PixelRGB* pixels, int32_t width, int32_t height)
{
    const char* directory = std::getenv("KRADULF6_TEST_PICTURES");
    if (directory == nullptr) {
        return;
    }
    // Enlarged four times, each pixel a 4 x 4 block, so that single pixels can be told apart.
    constexpr int32_t zoom = 4;
    std::vector<uint32_t> enlarged(static_cast<size_t>(width * zoom) * static_cast<size_t>(height * zoom));
    for (int32_t y = 0; y < height * zoom; ++y) {
        for (int32_t x = 0; x < width * zoom; ++x) {
            enlarged[static_cast<size_t>(y * width * zoom + x)] = pixels[static_cast<size_t>(y / zoom * width + x / zoom)];
        }
    }
    const std::string path = std::string(directory) + "/" + name + ".png";
    EXPECT_TRUE(writePicturePng(path, width * zoom, height * zoom, enlarged.data())) << path;
}

World* newWorld()
{
    World* world = allocOrDieAs<World>(sizeof(World));
    createWorld(world);
    return world;
}
