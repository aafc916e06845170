// texgen_golden_test.cpp — the thirteen Textures of the presentation against their checked-in hashes
// (tests/texgen_golden.txt), so that any change to any output bit shows up as a reviewed diff, with the
// textures as pictures in the build's golden-pictures directory (texture-NN-<hash>.png).

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "data/data.h"
#include "golden.h"
#include "texgen_fixture.h"

namespace {

using TexgenGolden = TexgenTest;

TEST_F(TexgenGolden, TheThirteenTextures)
{
    std::vector<GoldenLine> lines;
    std::vector<PixelRGB> texture(texturePixels);
    for (uint32_t n = 1; n <= 13; ++n) {
        captureConsole([&] { runTextureScript(textureScript(n), texture.data()); });
        // Only script 3 ends with an inversion: its top bytes are all 255, everyone else's 0.
        const PixelRGB top = n == 3 ? 0xFF000000u : 0;
        EXPECT_TRUE(std::all_of(texture.begin(), texture.end(), [&](PixelRGB p) { return (p & 0xFF000000u) == top; }))
            << "script " << n;
        char name[32];
        std::snprintf(name, sizeof name, "texture-%02" PRIu32, n);
        lines.push_back({"script " + std::to_string(n), goldenPicture(name, 256, 256, texture.data())});
    }
    expectGoldenFile("texgen_golden.txt", lines);
}

TEST_F(TexgenGolden, RunningAScriptTwiceGivesTheSameTexture)
{
    std::vector<PixelRGB> first(texturePixels);
    std::vector<PixelRGB> second(texturePixels);
    for (uint32_t n : {2u, 9u}) {
        captureConsole([&] {
            runTextureScript(textureScript(n), first.data());
            runTextureScript(textureScript(n == 2 ? 10 : 1), second.data());  // something else in between
            runTextureScript(textureScript(n), second.data());
        });
        EXPECT_EQ(first, second) << "script " << n;
    }
}

}  // namespace
