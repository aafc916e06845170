// texgen_interpreter_test.cpp — the script format, the rejection rules, the progress dots and the
// working buffers.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "data/data.h"
#include "fpu/fpu.h"
#include "texgen/layer.h"
#include "texgen_fixture.h"

namespace {

using TexgenInterpreter = TexgenTest;

constexpr PixelRGB untouched = 0xA5A5A5A5u;

struct ScriptRun {
    std::string console;
    std::vector<PixelRGB> destination;
    bool written() const
    {
        return std::any_of(destination.begin(), destination.end(), [](PixelRGB p) { return p != untouched; });
    }
};

ScriptRun runScript(const std::vector<uint8_t>& script)
{
    ScriptRun run;
    run.destination.assign(texturePixels, untouched);
    run.console = captureConsole([&] { runTextureScript(script, run.destination.data()); });
    return run;
}

const Instruction invertLayer0 = {31, 0};

TEST_F(TexgenInterpreter, EmptyScriptGivesABlackTexture)
{
    fillTestPicture(layer(0), 1);
    const ScriptRun run = runScript(makeScript({}));
    EXPECT_EQ(run.console, "");
    EXPECT_TRUE(std::all_of(run.destination.begin(), run.destination.end(), [](PixelRGB p) { return p == 0; }));
}

TEST_F(TexgenInterpreter, OneDotPerInstruction)
{
    const ScriptRun run = runScript(makeScript({invertLayer0, {7, 0}, {0, 3}, {255, 1}, invertLayer0}));
    EXPECT_EQ(run.console, progressDot + progressDot + progressDot + progressDot + progressDot);
    // Opcodes without an operation change nothing: two inversions of black.
    EXPECT_TRUE(std::all_of(run.destination.begin(), run.destination.end(), [](PixelRGB p) { return p == 0; }));
}

TEST_F(TexgenInterpreter, WrongMagicIsRejectedSilently)
{
    for (size_t byte = 0; byte < 3; ++byte) {
        std::vector<uint8_t> script = makeScript({invertLayer0});
        script[byte] ^= 0x20;  // "aTG", "AtG", "ATg"
        const ScriptRun run = runScript(script);
        EXPECT_EQ(run.console, "") << byte;
        EXPECT_FALSE(run.written()) << byte;
    }
}

TEST_F(TexgenInterpreter, LayerByteAboveThreeStopsTheRun)
{
    const ScriptRun run = runScript(makeScript({invertLayer0, {31, 1}, {31, 4}, {31, 2}}));
    EXPECT_EQ(run.console, progressDot + progressDot);
    EXPECT_FALSE(run.written());
    // The instructions before it ran.
    EXPECT_EQ(layer(0)[0], 0xFFFFFFFFu);
    EXPECT_EQ(layer(1)[0], 0xFFFFFFFFu);
    EXPECT_EQ(layer(2)[0], 0u);
}

TEST_F(TexgenInterpreter, PictureInstructionsCarryTheirBytes)
{
    // opPicture, then opInvert: 4 + 9 + 8192 + 9 bytes.
    const std::vector<uint8_t> script = makeScript({{40, 0, 0, 0, 0, 255, 255, 255, 0}, invertLayer0}, {0x01});
    ASSERT_EQ(script.size(), 8214u);
    const ScriptRun run = runScript(script);
    EXPECT_EQ(run.console, progressDot + progressDot);
    EXPECT_EQ(run.destination[0], 0xFF000000u);
    EXPECT_EQ(run.destination[1], 0xFFFFFFFFu);
}

TEST_F(TexgenInterpreter, ScriptsShorterThanTheirInstructionsAreRejected)
{
    const std::vector<std::vector<uint8_t>> shortScripts = {
        {'A', 'T', 'G'},
        {'A', 'T', 'G', 1, 31, 0, 0, 0, 0, 0, 0, 0},  // 8 of the 9 bytes
        [] {
            auto s = makeScript({invertLayer0, invertLayer0});
            s[3] = 3;  // claims a third instruction
            return s;
        }(),
        [] {
            auto s = makeScript({{40, 0, 0, 0, 0, 255, 255, 255, 0}});
            s.pop_back();  // one picture byte missing
            return s;
        }(),
    };
    for (size_t i = 0; i < shortScripts.size(); ++i) {
        const ScriptRun run = runScript(shortScripts[i]);
        EXPECT_EQ(run.console, "") << i;
        EXPECT_FALSE(run.written()) << i;
    }
    // Trailing bytes beyond the N instructions are not looked at.
    auto longer = makeScript({invertLayer0});
    longer.push_back(0xEE);
    EXPECT_EQ(runScript(longer).destination[0], 0xFFFFFFFFu);
}

TEST_F(TexgenInterpreter, NullScriptOrDestinationDoesNothing)
{
    std::vector<PixelRGB> destination(texturePixels, untouched);
    const std::string console = captureConsole([&] {
        runTextureScript({}, destination.data());
        const auto script = makeScript({invertLayer0});
        runTextureScript(script, nullptr);
    });
    EXPECT_EQ(console, "");
    EXPECT_EQ(destination[0], untouched);
}

TEST_F(TexgenInterpreter, ParameterBytesOutsideTheFormatSkipTheInstruction)
{
    fillTestPicture(layer(2), 3);
    const std::vector<Instruction> outside = {
        {1, 0, 10, 10, 0, 0, 0, 0, 3},   // plasma on channel 3
        {2, 0, 10, 10, 0, 0, 0, 0, 200},  // sine pattern on channel 200
        {16, 0, 4, 0, 1, 1},              // remap from layer 4
        {16, 0, 1, 0, 1, 9},              // remap by channel 9
        {20, 0, 0, 7, 1},                 // swap with layer 7
        {21, 0, 3},                       // grey from channel 3
        {23, 0, 0, 1, 5},                 // copy from channel 5
        {24, 0, 4, 100},                  // cross-fade with layer 4
        {32, 0, 8, 0},                    // light by layer 8
        {34, 0, 3, 2},                    // cosine curve on channel 3
        {35, 0, 3, 0, 255},               // range on channel 3
    };
    for (const Instruction& i : outside) {
        const ScriptRun run = runScript(makeScript({{4, 0}, i}));
        EXPECT_EQ(run.console, progressDot + progressDot) << "opcode " << int(i[0]);
        EXPECT_EQ(run.destination[128 * 256 + 128], 0xFFFFFFu) << "opcode " << int(i[0]) << " changed the layer";
        EXPECT_EQ(run.destination[0], 0u) << "opcode " << int(i[0]) << " changed the layer";
    }
}

TEST_F(TexgenInterpreter, ReadingAScriptFindsTheStepsOfItsRun)
{
    const std::vector<uint8_t> script =
        makeScript({{40, 1, 1, 2, 3, 4, 5, 6}, {16, 0, 9, 0, 1, 1}, {31, 2}, {31, 5}, {31, 0}});
    const DecodedScript decoded = decodeTextureScript(script);
    ASSERT_EQ(decoded.stepCount, 3u);
    EXPECT_FALSE(decoded.reachesEnd);  // layer byte 5
    const DecodedInstruction& picture = decoded.steps[0];
    EXPECT_EQ(picture.operation, &opPicture);
    EXPECT_EQ(picture.instruction.data(), script.data() + 4);
    EXPECT_EQ(picture.instruction.size(), 9 + pictureBytes);
    EXPECT_EQ(picture.layer, 1);
    EXPECT_EQ(decoded.steps[1].operation, nullptr);  // a remap from layer 9: its dot only
    EXPECT_EQ(decoded.steps[1].instruction.data(), script.data() + 4 + 9 + pictureBytes);
    EXPECT_EQ(decoded.steps[2].operation, &opInvert);
    EXPECT_EQ(decoded.steps[2].layer, 2);

    EXPECT_TRUE(decodeTextureScript(makeScript({{31, 0}, {7, 3}})).reachesEnd);
    const DecodedScript refused = decodeTextureScript(std::vector<uint8_t>{'A', 'T', 'G', 1, 31, 0});
    EXPECT_EQ(refused.stepCount, 0u);
    EXPECT_FALSE(refused.reachesEnd);
}

TEST_F(TexgenInterpreter, EveryScriptStartsFromBlackLayers)
{
    // Dirty every buffer, then copy layer 3 (after inverting it) into layer 0: all of it, the last
    // pixel included, must have been 0.
    runScript(makeScript({{1, 0, 200, 9, 0, 0, 0, 0, 0}, {1, 1, 200, 9}, {1, 2, 99, 9}, {1, 3, 50, 9}, {12, 0, 99},
                          {20, 1, 0, 2, 1}}));
    const ScriptRun run = runScript(makeScript({{31, 3}, {23, 0, 0, 3, 0}, {23, 0, 1, 3, 1}, {23, 0, 2, 3, 2}}));
    EXPECT_TRUE(std::all_of(run.destination.begin(), run.destination.end(), [](PixelRGB p) { return p == 0xFFFFFFu; }));
    EXPECT_EQ(textureGenerator.swapBuffer[65535] & 0xFFFFFF, 0u);
}

TEST_F(TexgenInterpreter, StagedFiltersKeepTheStagingTopBytes)
{
    // A wave warp stages inverted pixels (top byte 0xFF); the blur that follows takes those top bytes.
    const ScriptRun run = runScript(makeScript({{31, 1}, {10, 1, 64, 64, 0, 0}, {15, 0, 0}}));
    EXPECT_EQ(run.destination[12345], 0xFF000000u);
}

TEST_F(TexgenInterpreter, GenerateTextureInitialisesLazilyAndZeroFills)
{
    // The Texture's block held something before: the Arena does not clear what it hands out.
    void* used = allocOrDie(textureBytes);
    std::memset(used, 0xA5, textureBytes);
    arenaFree(used);
    textureGenerator.stagingBuffer = nullptr;
    const std::vector<uint8_t> bad = {'X', 'T', 'G', 0};
    PixelRGB* texture = generateTexture(bad);
    ASSERT_EQ(static_cast<void*>(texture), used);
    ASSERT_NE(textureGenerator.stagingBuffer, nullptr);
    EXPECT_TRUE(std::all_of(texture, texture + texturePixels, [](PixelRGB p) { return p == 0; }));
}

TEST_F(TexgenInterpreter, ReleaseFreesTheWorkingBuffersOnce)
{
    releaseTextureGenerator();
    EXPECT_EQ(textureGenerator.stagingBuffer, nullptr);
    EXPECT_EQ(textureGenerator.swapBuffer, nullptr);
    EXPECT_EQ(textureGenerator.layers[3], nullptr);
    releaseTextureGenerator();
    // The six blocks merged back into the free space behind the colour tables: the next allocation of
    // their total size lands where stagingBuffer was.
    void* again = allocOrDie(2 * scratchBufferBytes + 4 * textureBytes);
    EXPECT_EQ(again, reinterpret_cast<uint8_t*>(colourTables.saturateTable) + 512 + 4);
}

TEST_F(TexgenInterpreter, TheThirteenScripts)
{
    const uint32_t lengths[13] = {247, 256, 265, 94, 130, 193, 112, 112, 157, 193, 8214, 8214, 8214};
    uint32_t instructions = 0;
    for (uint32_t n = 1; n <= 13; ++n) {
        const std::span<const uint8_t> script = textureScript(n);
        EXPECT_EQ(script.size(), lengths[n - 1]) << n;
        ASSERT_GE(script.size(), 4u);
        EXPECT_EQ(script[0], 'A');
        EXPECT_EQ(script[1], 'T');
        EXPECT_EQ(script[2], 'G');
        instructions += script[3];
    }
    EXPECT_EQ(instructions, 197u);
    EXPECT_TRUE(textureScript(0).empty());
    EXPECT_TRUE(textureScript(14).empty());
    // Blur passes of the picture scripts: three for the portraits, two for the font.
    for (const auto& [n, blurByte] : {std::pair{11u, 2}, {12u, 2}, {13u, 1}}) {
        const std::span<const uint8_t> script = textureScript(n);
        EXPECT_EQ(script[4], 40);
        EXPECT_EQ(script[4 + 9 + 8192], 15);
        EXPECT_EQ(script[4 + 9 + 8192 + 2], blurByte);
    }
}

TEST_F(TexgenInterpreter, StartUpPrints197Dots)
{
    const std::string console = captureConsole([] {
        generateFontTexture();
        generateIntroTextures();
    });
    EXPECT_EQ(countOf(console, progressDot), 197u);
    // Nothing else but the 80-column console's line breaks (two or three, by where the line began).
    EXPECT_EQ(console.size(), 197 * progressDot.size() + 2 * countOf(console, "\n\r"));
    EXPECT_GE(countOf(console, "\n\r"), 2u);
    EXPECT_NE(textures.fontTexture, nullptr);
    for (PixelRGB* t : textures.introTextures) {
        EXPECT_NE(t, nullptr);
    }
}

TEST_F(TexgenInterpreter, WorkersRunInTheCallersMode)
{
    std::array<FpuMode, 256> modes{};
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
        for (uint32_t y = firstRow; y < endRow; ++y) {
            modes[y] = fpuSaveMode();
        }
    });
    const FpuMode own = fpuSaveMode();
    // The SSE unit's rounding control in the x87 build, the host's rounding mode in the soft build.
    const auto sseRounding = [](const auto& mode) {
        if constexpr (softArithmetic) {
            return mode.hostRounding;
        } else {
            return mode.mxcsr & 0x6000;
        }
    };
    for (uint32_t y = 0; y < 256; ++y) {
        EXPECT_EQ(modes[y].controlWord, fpuControlWord) << y;
        EXPECT_EQ(sseRounding(modes[y]), sseRounding(own)) << y;
    }
}

}  // namespace
