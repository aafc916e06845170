// texgen_shortcuts_test.cpp — the fast operations give the same bits as the plain formulas
// (texgen_reference.h): on varied pictures and parameters, and over all thirteen scripts.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "data/data.h"
#include "tests/texgen_reference.h"
#include "texgen_fixture.h"

namespace {

using TexgenShortcuts = TexgenTest;

void expectSameAsReference(const Instruction& instruction, uint32_t seed)
{
    PixelRGB* target = textureGenerator.layers[instruction[1]];
    fillTestPicture(target, seed);
    fillTestPicture(textureGenerator.stagingBuffer, seed + 1);
    std::vector<PixelRGB> expected(target, target + texturePixels);
    std::vector<PixelRGB> expectedStaging(textureGenerator.stagingBuffer, textureGenerator.stagingBuffer + texturePixels);
    {
        // The plain version on copies, then the fast one on the originals.
        std::vector<PixelRGB> savedTarget = expected;
        std::vector<PixelRGB> savedStaging = expectedStaging;
        std::memcpy(target, expected.data(), textureBytes);
        reference::operation(instruction[0])(TextureInstruction(instruction.data(), 9), target);
        expected.assign(target, target + texturePixels);
        expectedStaging.assign(textureGenerator.stagingBuffer, textureGenerator.stagingBuffer + texturePixels);
        std::memcpy(target, savedTarget.data(), textureBytes);
        std::memcpy(textureGenerator.stagingBuffer, savedStaging.data(), textureBytes);
    }
    runOperation(instruction);
    size_t differences = 0;
    for (uint32_t i = 0; i < texturePixels; ++i) {
        differences += target[i] != expected[i];
        differences += textureGenerator.stagingBuffer[i] != expectedStaging[i];
    }
    EXPECT_EQ(differences, 0u) << "opcode " << int(instruction[0]) << " bytes " << int(instruction[2]) << " "
                               << int(instruction[3]) << " " << int(instruction[4]) << " " << int(instruction[5])
                               << " " << int(instruction[6]) << " " << int(instruction[7]);
}

TEST_F(TexgenShortcuts, OperationsOnVariedParameters)
{
    const Instruction cases[] = {
        {1, 0, 180, 10, 0, 0, 0, 0, 0},   {1, 1, 255, 255, 0, 0, 0, 0, 2}, {1, 2, 0, 0, 0, 0, 0, 0, 1},
        {1, 3, 3, 77, 0, 0, 0, 0, 1},
        {2, 0, 64, 32, 50, 99, 0, 0, 0},  {2, 1, 1, 255, 255, 1, 0, 0, 2}, {2, 2, 0, 7, 3, 0, 0, 0, 1},
        {2, 0, 3, 0, 0, 9, 0, 0, 1},      {2, 3, 200, 1, 17, 0, 0, 0, 2},  {2, 0, 1, 2, 0, 1, 0, 0, 0},
        {4, 3},                           {10, 0, 64, 128, 64, 64, 0, 0},
        {10, 1, 1, 3, 255, 255, 17, 200}, {10, 2, 0, 0, 5, 9, 0, 0},        {10, 3, 255, 0, 33, 0, 123, 231},
        {12, 0, 160},                     {12, 1, 0},                       {12, 2, 255},
        {12, 3, 128},                     {12, 0, 129},                     {12, 0, 227},
        {15, 0, 0},                       {15, 1, 16},                      {15, 2, 3},
        {30, 0, 0},                       {30, 0, 60},                      {30, 0, 255},
        {34, 0, 0, 2},                    {34, 1, 2, 255},                  {34, 2, 1, 0},
        {35, 0, 0, 0, 255},               {35, 1, 1, 222, 64},              {35, 2, 2, 64, 64},
        {35, 3, 0, 255, 0},
    };
    uint32_t seed = 100;
    for (const Instruction& i : cases) {
        expectSameAsReference(i, seed++);
    }
}

// The swirl keeps one source map per twist byte.  Every byte the scripts use, the extremes, more bytes
// than there are kept maps, and then bytes again whose map is kept or was made over.
TEST_F(TexgenShortcuts, SwirlMapsOfEveryByteTheyAreMadeFor)
{
    const uint8_t twists[] = {85, 100, 130, 145, 150, 155, 160, 166, 167, 178, 227, 0,   1,
                              64, 127, 128, 129, 192, 254, 255, 85,  255, 227, 100, 1,   0};
    uint32_t seed = 300;
    for (const uint8_t twist : twists) {
        expectSameAsReference({12, static_cast<uint8_t>(seed % 4), twist}, seed);
        ++seed;
    }
}

// The twist bytes of every swirl instruction in the thirteen scripts, read from the scripts themselves.
std::vector<uint8_t> swirlTwistsOfTheScripts()
{
    constexpr uint8_t opcodeSwirl = 12;
    std::vector<uint8_t> twists;
    for (uint32_t n = 1; n <= 13; ++n) {
        const std::span<const uint8_t> script = textureScript(n);
        size_t position = 4;
        for (uint32_t k = script[3]; k > 0 && position + 9 <= script.size(); --k) {
            const uint8_t opcode = script[position];
            if (opcode == opcodeSwirl && std::find(twists.begin(), twists.end(), script[position + 2]) == twists.end()) {
                twists.push_back(script[position + 2]);
            }
            position += 9 + (opcode == opcodePicture ? pictureBytes : 0);
        }
    }
    return twists;
}

// Swirls a picture whose every pixel holds its own index, so what lands at a pixel names the pixel it
// was taken from (no two sources can be told apart only by chance), with the plain swirl and the map;
// "" when the two agree at every one of the 65536 pixels, else where they first differ.
std::string swirlMapDifference(uint8_t twist, PixelRGB* picture)
{
    std::vector<PixelRGB> indices(texturePixels);
    std::iota(indices.begin(), indices.end(), PixelRGB{0});
    const Instruction instruction = {12, 0, twist};
    const TextureInstruction bytes(instruction.data(), instruction.size());
    std::memcpy(picture, indices.data(), textureBytes);
    reference::opSwirl(bytes, picture);
    const std::vector<PixelRGB> plain(picture, picture + texturePixels);
    std::memcpy(picture, indices.data(), textureBytes);
    opSwirl(bytes, picture);
    const auto first = static_cast<uint32_t>(std::mismatch(plain.begin(), plain.end(), picture).first - plain.begin());
    if (first == texturePixels) {
        return "";
    }
    return "twist " + std::to_string(twist) + ": first at (" + std::to_string(first % 256) + ", " +
           std::to_string(first / 256) + ") takes pixel " + std::to_string(picture[first]) + ", the plain swirl " +
           std::to_string(plain[first]);
}

TEST_F(TexgenShortcuts, SwirlMapOfEveryTwistTheScriptsUseMatchesThePlainSwirlAtEveryPixel)
{
    const std::vector<uint8_t> twists = swirlTwistsOfTheScripts();
    ASSERT_FALSE(twists.empty());
    for (const uint8_t twist : twists) {
        EXPECT_EQ(swirlMapDifference(twist, layer(0)), "");
    }
}

// The same for every twist byte there is: the maps' shortcut decides a pixel only where its value lies
// clearly away from a whole number, and a margin too narrow for the shortcut's error shows up here.
TEST_F(TexgenShortcuts, SwirlMapOfEveryTwistByteMatchesThePlainSwirlAtEveryPixel)
{
    for (uint32_t twist = 0; twist < 256; ++twist) {
        EXPECT_EQ(swirlMapDifference(static_cast<uint8_t>(twist), layer(0)), "");
    }
}

TEST_F(TexgenShortcuts, AllThirteenScripts)
{
    std::vector<PixelRGB> fast(texturePixels);
    std::vector<PixelRGB> plain(texturePixels);
    for (uint32_t n = 1; n <= 13; ++n) {
        captureConsole([&] { runTextureScript(textureScript(n), fast.data()); });
        reference::runScript(textureScript(n), plain.data());
        EXPECT_EQ(fast, plain) << "script " << n;
    }
}

}  // namespace
