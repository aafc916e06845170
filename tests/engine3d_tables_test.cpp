// engine3d_tables_test.cpp — HighlightMap, HighlightTable and the six glow pictures.
#include <algorithm>
#include <array>

#include "fpu/fpu.h"
#include "tests/engine3d_support.h"

namespace {

// Checks the lookup tables that initEngine fills: hand-picked entries first, then each texel of
// the highlight map and glow pictures against a formula recomputed here, and last a second
// initEngine call. The fixture runs the base reset before initEngine, because the reset empties
// the engine record and would discard the tables.
class EngineTablesTest : public Engine3DTest {
protected:
    void SetUp() override
    {
        Engine3DTest::SetUp();
        initEngine();
    }
};

TEST_F(EngineTablesTest, HighlightMapFallsByTwoPerTexelFromTheCentre)
{
    struct Case {
        int32_t row, column;
        uint8_t level;
    };
    // The level is 255 minus twice the distance from (128, 128), cut to an integer and floored at
    // 0: row 100 is 28 away, giving 255 - 56 = 199, while column 0 is 128 away and its -1 becomes
    // 0.
    const Case cases[] = {
        {128, 128, 255}, {128, 0, 0},   {100, 128, 199}, {128, 129, 253}, {128, 127, 253},
        {128, 1, 1},     {0, 0, 0},     {255, 255, 0},   {128, 255, 1},   {29, 29, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine3d.highlightMap[c.row * 256 + c.column], c.level) << c.row << "," << c.column;
    }
}

TEST_F(EngineTablesTest, HighlightTableAddsMoreWithTheLevelAndSaturates)
{
    for (int32_t c = 0; c < 256; ++c) {
        EXPECT_EQ(engine3d.highlightTable[c], c) << "row 0 is the identity";
    }
    struct Case {
        int32_t level, value;
        uint8_t out;
    };
    // The expected values are sums with a ceiling: level 255 adds 251, so 3 gives 254 and 4
    // reaches 255; level 128 adds 65, so 200 would be 265 and stays at 255.
    const Case cases[] = {{128, 0, 65}, {255, 0, 251}, {255, 3, 254}, {255, 4, 255}, {255, 200, 255}, {128, 200, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine3d.highlightTable[c.level * 256 + c.value], c.out) << c.level << "," << c.value;
    }
    // Column 0 holds the amount a level adds to black, so comparing neighbouring rows shows that
    // it does not drop as the level rises.
    for (int32_t h = 1; h < 256; ++h) {
        EXPECT_GE(engine3d.highlightTable[h * 256], engine3d.highlightTable[(h - 1) * 256]) << h;
    }
}

TEST_F(EngineTablesTest, GlowPicturesAreAFullDiscFallingAlongASine)
{
    const std::array<PixelRGB, 6> channels = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};
    struct Case {
        int32_t x, y;
        uint32_t value;
    };
    const Case cases[] = {{127, 127, 255}, {128, 128, 255}, {150, 128, 254}, {200, 128, 78},
                          {255, 128, 0},   {0, 0, 0},       {128, 0, 0},     {255, 255, 0}};
    for (size_t colour = 0; colour < 6; ++colour) {
        const GlowImage& image = engine3d.glowImages[colour];
        ASSERT_EQ(image.width, 256);
        ASSERT_EQ(image.height, 256);
        for (const Case& c : cases) {
            // A grey of the value is masked to the colour's channels, so 78 in the red picture is
            // 0x4E0000.
            const PixelRGB expected = (c.value << 16 | c.value << 8 | c.value) & channels[colour];
            EXPECT_EQ(image.pixels[c.y * 256 + c.x], expected) << glowLetters[colour] << " " << c.x << "," << c.y;
        }
    }
}

// The two tables are worked out once per mirror image of a texel; each must still be its formula,
// evaluated the plain way, at every one of the 65536 texels.
TEST_F(EngineTablesTest, HighlightMapIsItsFormulaAtEveryTexel)
{
    uint32_t differences = 0;
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t c = 0; c < 256; ++c) {
            const Extended dc = c - 128;
            const Extended dr = r - 128;
            const int32_t level = std::max(truncToInt32(Extended{255.0} - Extended{2.0} * x87Sqrt(dc * dc + dr * dr)), 0);
            differences += engine3d.highlightMap[r * 256 + c] != level;
        }
    }
    EXPECT_EQ(differences, 0u);
}

TEST_F(EngineTablesTest, GlowPicturesAreTheirFormulaAtEveryPixel)
{
    const std::array<PixelRGB, 6> channels = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};
    constexpr double oneOver256 = 1.0 / 256.0;
    uint32_t differences = 0;
    for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            const Extended dx = x - Extended{127.5};
            const Extended dy = y - Extended{127.5};
            // The cap keeps the sine's angle within a quarter turn; at the corners, 180 pixels
            // out, the sine would otherwise fall again and give about 69 instead of 0.
            const float d = std::min(static_cast<float>(x87Sqrt(dx * dx + dy * dy)), 128.0f);
            // Near the centre the formula exceeds 255, and the clamp flattens that into the full
            // disc; at distance 22.5 it gives about 254.6, cut to 254.
            const auto value = static_cast<uint32_t>(
                std::clamp(truncToInt32(Extended{350.0} - Extended{350.0} * x87Sin(static_cast<Extended>(d) * pi * oneOver256)), 0, 255));
            for (size_t colour = 0; colour < 6; ++colour) {
                const PixelRGB expected = (value << 16 | value << 8 | value) & channels[colour];
                differences += engine3d.glowImages[colour].pixels[y * 256 + x] != expected;
            }
        }
    }
    EXPECT_EQ(differences, 0u);
}

TEST_F(EngineTablesTest, SecondInitEngineRefillsTheSameTables)
{
    uint8_t* map = engine3d.highlightMap;
    PixelRGB* glow = engine3d.glowImages[0].pixels;
    // Spoiling the centre level shows that the second call rewrites the contents, while the
    // unchanged pointers show that it reuses the memory.
    map[128 * 256 + 128] = 0;
    initEngine();
    EXPECT_EQ(engine3d.highlightMap, map);
    EXPECT_EQ(engine3d.glowImages[0].pixels, glow);
    EXPECT_EQ(map[128 * 256 + 128], 255);
}

}  // namespace
