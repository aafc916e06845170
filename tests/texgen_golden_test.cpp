// texgen_golden_test.cpp — the thirteen Textures of the presentation against their checked-in hashes
// (tests/texgen_golden.txt), so that any change to any output bit shows up as a reviewed diff.
//
//   KRADULF6_TEXTURE_HASHES=print  prints the current hashes in the file's format
//   KRADULF6_TEXTURE_HASHES=write  rewrites tests/texgen_golden.txt with them
//   KRADULF6_TEXTURE_PNGS=DIR      also writes DIR/texture-NN.png (script NN) to look at
// for example: KRADULF6_TEXTURE_HASHES=write build/tests/kradulf6_tests --gtest_filter='TexgenGolden.*'

#include <cinttypes>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "data/data.h"
#include "picture_file.h"
#include "texgen_fixture.h"

namespace {

using TexgenGolden = TexgenTest;

const char* const goldenPath = KRADULF6_SOURCE_DIR "/tests/texgen_golden.txt";

// FNV-1a, 64 bits, over the texture's 262144 bytes (pixels little-endian, top bytes included).
uint64_t textureHash(const PixelRGB* texture)
{
    uint64_t hash = 0xCBF29CE484222325u;
    for (uint32_t i = 0; i < texturePixels; ++i) {
        for (uint32_t byte = 0; byte < 4; ++byte) {
            hash = (hash ^ (texture[i] >> (8 * byte) & 0xFF)) * 0x100000001B3u;
        }
    }
    return hash;
}

std::map<uint32_t, uint64_t> readGolden()
{
    std::map<uint32_t, uint64_t> golden;
    std::ifstream in(goldenPath);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string word;
        uint32_t script = 0;
        std::string hash;
        if (fields >> word >> script >> hash && word == "script") {
            golden[script] = std::strtoull(hash.c_str(), nullptr, 16);
        }
    }
    return golden;
}

std::string goldenText(const std::map<uint32_t, uint64_t>& hashes)
{
    std::string text =
        "# FNV-1a 64 hashes of the thirteen generated Textures (262144 bytes each, pixels little-endian).\n"
        "# Scripts 11, 12 and 13 carry the pictures data/portrait-large.pbm, data/portrait-small.pbm and\n"
        "# data/font.pbm: after changing a picture, regenerate this file with\n"
        "#   KRADULF6_TEXTURE_HASHES=write build/tests/kradulf6_tests --gtest_filter='TexgenGolden.*'\n"
        "# and review the diff (KRADULF6_TEXTURE_HASHES=print only prints).\n";
    for (const auto& [script, hash] : hashes) {
        char line[64];
        std::snprintf(line, sizeof line, "script %" PRIu32 " %016" PRIx64 "\n", script, hash);
        text += line;
    }
    return text;
}

TEST_F(TexgenGolden, TheThirteenTextures)
{
    std::map<uint32_t, uint64_t> hashes;
    std::vector<PixelRGB> texture(texturePixels);
    const char* pngDirectory = std::getenv("KRADULF6_TEXTURE_PNGS");
    for (uint32_t n = 1; n <= 13; ++n) {
        captureConsole([&] { runTextureScript(textureScript(n), texture.data()); });
        hashes[n] = textureHash(texture.data());
        // Only script 3 ends with an inversion: its top bytes are all 255, everyone else's 0.
        const PixelRGB top = n == 3 ? 0xFF000000u : 0;
        EXPECT_TRUE(std::all_of(texture.begin(), texture.end(), [&](PixelRGB p) { return (p & 0xFF000000u) == top; }))
            << "script " << n;
        if (pngDirectory != nullptr) {
            char name[32];
            std::snprintf(name, sizeof name, "/texture-%02" PRIu32 ".png", n);
            EXPECT_TRUE(writePicturePng(pngDirectory + std::string(name), 256, 256, texture.data()));
        }
    }
    const char* mode = std::getenv("KRADULF6_TEXTURE_HASHES");
    const std::string mine = goldenText(hashes);
    if (mode != nullptr && std::string(mode) == "print") {
        std::fputs(mine.c_str(), stdout);
    } else if (mode != nullptr && std::string(mode) == "write") {
        std::ofstream(goldenPath) << mine;
    }
    const std::map<uint32_t, uint64_t> golden = readGolden();
    for (uint32_t n = 1; n <= 13; ++n) {
        const auto found = golden.find(n);
        ASSERT_NE(found, golden.end()) << "no hash for script " << n << " in " << goldenPath;
        char have[17];
        char want[17];
        std::snprintf(have, sizeof have, "%016" PRIx64, hashes[n]);
        std::snprintf(want, sizeof want, "%016" PRIx64, found->second);
        EXPECT_STREQ(have, want) << "script " << n;
    }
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
