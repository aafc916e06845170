// scenes_font_glyph_test.cpp — glyph cells, their opaque and clipped copy, and the layout of a line of text.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scenes_font_synthetic.h"
#include "scenes/scenes.h"

namespace {

// Coded texels have the top byte 0xA5 or are 0, so this value cannot be mistaken for a drawn
// pixel, not even a blank one.
constexpr PixelRGB untouched = 0x11223344;

// A width x height destination described by ScreenGeometry, with a guard row above and below.
struct GlyphTarget {
    // Building a target also changes the global screenGeometry that the drawing code clips
    // against, so the newest target is the one to draw into. A 40 x 40 target holds 42 rows.
    GlyphTarget(int32_t w, int32_t h) : width(w), height(h), memory(static_cast<size_t>(w * (h + 2)), untouched)
    {
        screenGeometry.width = w;
        screenGeometry.height = h;
        screenGeometry.pixelCount = w * h;
    }
    // Skips the upper guard row, so row -1 of the picture is still valid memory and a stray write
    // there can be detected.
    PixelRGB* pixels() { return memory.data() + width; }
    PixelRGB at(int32_t column, int32_t row) { return pixels()[row * width + column]; }
    // Walks the first row from the front and the last row from the back at once. It finds writes
    // above or below the picture; a write past the left or right edge lands in a neighbouring row
    // and shows only in the pixel checks.
    bool guardsIntact() const
    {
        for (int32_t i = 0; i < width; ++i) {
            const auto j = static_cast<size_t>(i);
            if (memory[j] != untouched || memory[memory.size() - 1 - j] != untouched) {
                return false;
            }
        }
        return true;
    }
    int32_t width;
    int32_t height;
    std::vector<PixelRGB> memory;
};

class Font : public testing::Test {
protected:
    // Installed when the fixture is constructed and taken out when it is destroyed, so each test
    // has its own coded font.
    SyntheticFont font{makeCodedFont()};
    // Text bitmaps are drawn with the FrameBuffer's height of 100 and only the width changed.
    void SetUp() override { TearDown(); }
    // Resets the globals these tests change. textLineY matters because a line drawn at y = -1
    // continues from wherever the last text left it.
    void TearDown() override
    {
        screenGeometry.width = frameWidth;
        screenGeometry.height = frameHeight;
        screenGeometry.pixelCount = frameWidth * frameHeight;
        textLayout.textLineY = 0;
    }
};

}  // namespace

TEST_F(Font, CharacterCodesSelectTheirCells)
{
    // The code is an int because a plain char may be signed, which would make 128 to 255 negative.
    struct Case {
        int character;
        int32_t cell;
    };
    // Letters take cells 0 to 25, the digits 1 to 9 cells 26 to 34, and 0 comes after 9 in cell
    // 35. The other codes below 64 tried here, apart from the space, are their own cell number
    // ('!' is 33), and those from 64 up give the blank cell 37.
    const Case cases[] = {
        {' ', 37}, {'a', 0},  {'k', 10}, {'z', 25}, {'1', 26}, {'6', 31},   {'9', 34},   {'0', 35},
        {0, 0},    {'!', 33}, {36, 36},  {'?', 63}, {'@', 37}, {'A', 37},   {'Z', 37},   {'`', 37},
        {'{', 37}, {127, 37}, {128, 37}, {200, 37}, {255, 37},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyphCell(static_cast<uint8_t>(c.character)), c.cell) << "code " << c.character;
        GlyphTarget t(32, 32);
        drawGlyph(static_cast<uint8_t>(c.character), 0, 0, t.pixels());
        // Column 1 is the first one drawn, so this and the far corner pin both ends of the cell.
        // For the blank cell the expected 0 still differs from an untouched pixel.
        EXPECT_EQ(t.at(1, 0), codedTexel(c.cell, 0, 1)) << "code " << c.character;
        EXPECT_EQ(t.at(31, 31), codedTexel(c.cell, 31, 31)) << "code " << c.character;
    }
}

TEST_F(Font, AGlyphIsCopiedOpaquelyWithoutItsFirstColumn)
{
    GlyphTarget t(40, 40);
    drawGlyph('q', 4, 3, t.pixels());
    const int32_t q = 'q' - 'a';
    for (int32_t r = 0; r < 40; ++r) {
        for (int32_t c = 0; c < 40; ++c) {
            // At x = 4, y = 3 the cell covers columns 4 to 35 and rows 3 to 34, but column 4 keeps
            // what was there, leaving 31 drawn columns.
            const bool drawn = r >= 3 && r < 35 && c >= 5 && c < 36;
            EXPECT_EQ(t.at(c, r), drawn ? codedTexel(q, r - 3, c - 4) : untouched) << c << "," << r;
        }
    }
    // The blank cell is black and still overwrites.
    drawGlyph(' ', 4, 3, t.pixels());
    EXPECT_EQ(t.at(5, 3), 0u);
    EXPECT_EQ(t.at(35, 34), 0u);
    EXPECT_EQ(t.at(4, 3), untouched);
}

TEST_F(Font, AGlyphIsClippedAtEveryEdge)
{
    struct Case {
        int32_t x;
        int32_t y;
    };
    // The pairs sit on both sides of the limits. At x = -31 only cell column 31 is visible, at -32
    // nothing. At x = 39 nothing shows either, as the one column inside is the undrawn first; at y
    // = 39 the top row still does.
    const Case cases[] = {
        {-5, 6},  {20, 6},   {8, -7},   {8, 12},  {-5, -7}, {20, 12}, {-30, 6}, {-31, 6},
        {-32, 6}, {39, 6},   {40, 6},   {8, -31}, {8, -32}, {8, 39},  {8, 40},  {INT32_MIN, 0},
        {INT32_MAX, 0}, {0, INT32_MIN}, {0, INT32_MAX},
    };
    const int32_t g = '7' - '1' + 26;
    for (const Case& c : cases) {
        GlyphTarget t(40, 40);
        drawGlyph('7', c.x, c.y, t.pixels());
        for (int32_t r = 0; r < 40; ++r) {
            for (int32_t col = 0; col < 40; ++col) {
                // Worked out in 64 bits because col - INT32_MIN does not fit in 32.
                const int64_t k = static_cast<int64_t>(col) - c.x;
                const int64_t row = static_cast<int64_t>(r) - c.y;
                const bool drawn = k >= 1 && k < 32 && row >= 0 && row < 32;
                const PixelRGB expected =
                    drawn ? codedTexel(g, static_cast<int32_t>(row), static_cast<int32_t>(k)) : untouched;
                ASSERT_EQ(t.at(col, r), expected)
                    << "at " << c.x << "," << c.y << ": pixel " << col << "," << r;
            }
        }
        EXPECT_TRUE(t.guardsIntact());
    }
}

TEST_F(Font, TextmodeRulezOccupiesColumns1To434)
{
    const char* text = "textmode rulez";
    std::vector<PixelRGB> bitmap(448 * 32, 0);
    // Only the width matches the bitmap: the height is still 100 while the bitmap has 32 rows, so
    // clipping would not protect a line drawn below row 0.
    screenGeometry.width = 448;
    renderTextLine(text, 0, 0, bitmap.data());
    for (int32_t r = 0; r < 32; ++r) {
        EXPECT_EQ(bitmap[static_cast<size_t>(r * 448)], 0u);
        for (int32_t c = 435; c < 448; ++c) {
            EXPECT_EQ(bitmap[static_cast<size_t>(r * 448 + c)], 0u) << c << "," << r;
        }
        // Characters advance by 31 columns, so column 31 of one falls on column 0 of the next and
        // survives because that column is not drawn. The last of the 14 ends at 31 * 13 + 31 =
        // 434.
        for (int32_t k = 0; k < 14; ++k) {
            for (int32_t j = 1; j < 32; ++j) {
                ASSERT_EQ(bitmap[static_cast<size_t>(r * 448 + 31 * k + j)],
                          codedTexel(glyphCell(static_cast<uint8_t>(text[k])), r, j))
                    << "character " << k << " column " << j << " row " << r;
            }
        }
    }
    // The space (character 8) is the blank cell and "z" (character 13) cell 25.
    EXPECT_EQ(bitmap[8 * 31 + 1], 0u);
    EXPECT_EQ(bitmap[13 * 31 + 1], codedTexel(25, 0, 1));
}

TEST_F(Font, EightCharactersLeaveColumns0And249To255Black)
{
    std::vector<PixelRGB> bitmap(256 * 32, 0);
    screenGeometry.width = 256;
    renderTextLine("kradulf6", 0, 0, bitmap.data());
    for (int32_t r = 0; r < 32; ++r) {
        EXPECT_EQ(bitmap[static_cast<size_t>(r * 256)], 0u);
        // The eighth character ends at 31 * 7 + 31 = 248, the last column with ink.
        EXPECT_NE(bitmap[static_cast<size_t>(r * 256 + 248)], 0u);
        for (int32_t c = 249; c < 256; ++c) {
            EXPECT_EQ(bitmap[static_cast<size_t>(r * 256 + c)], 0u) << c << "," << r;
        }
    }
}

TEST_F(Font, TextLinesContinueThirtyTwoRowsBelowTheLast)
{
    struct Call {
        const char* text;
        int32_t y;
        int32_t drawnAt;   // the line the text lands on
        int32_t lineAfter; // textLineY afterwards
    };
    // The calls build on each other through textLineY, so their order matters. Only y = -1 means
    // "continue"; -40 is an ordinary position. The line afterwards is always the drawn line plus
    // 32, for an empty text too.
    const Call calls[] = {
        {"ab", 0, 0, 32}, {"ab", -1, 32, 64}, {"", -1, 64, 96}, {"a", -1, 96, 128},
        {"b", 10, 10, 42}, {"", 50, 50, 82}, {"a", -1, 82, 114}, {"a", -40, -40, -8},
    };
    for (const Call& c : calls) {
        GlyphTarget t(64, 160);
        renderTextLine(c.text, 0, c.y, t.pixels());
        EXPECT_EQ(textLayout.textLineY, c.lineAfter) << c.text << " at " << c.y;
        // The text at -40 lies wholly above the picture, so only its textLineY and the guard rows
        // can be checked.
        if (c.text[0] != '\0' && c.drawnAt >= 0) {
            EXPECT_EQ(t.at(1, c.drawnAt), codedTexel(glyphCell(static_cast<uint8_t>(c.text[0])), 0, 1));
            if (c.drawnAt > 0) {
                EXPECT_EQ(t.at(1, c.drawnAt - 1), untouched);
            }
        }
        EXPECT_TRUE(t.guardsIntact());
    }
}

TEST_F(Font, CharactersFarRightDrawNothing)
{
    GlyphTarget t(64, 40);
    // The third letter would start at INT32_MAX - 40 + 62, past the 32-bit range; a wrapped
    // position must not bring letters back from the left.
    renderTextLine("abcdefgh", INT32_MAX - 40, 0, t.pixels());
    // Here "a" shows its columns 1 to 3 at 61 to 63, and "b" would start at 91, outside the
    // picture.
    renderTextLine("abcdefgh", 60, 0, t.pixels());
    EXPECT_EQ(t.at(61, 0), codedTexel(0, 0, 1));
    EXPECT_EQ(t.at(60, 0), untouched);
    EXPECT_TRUE(t.guardsIntact());
}

TEST(FontMissing, WithoutAFontTextureNothingIsDrawn)
{
    // There is no fixture here, so the test sets the geometry itself and restores the width and
    // the font pointer by hand.
    screenGeometry.height = frameHeight;
    PixelRGB* const generated = textures.fontTexture;
    textures.fontTexture = nullptr;
    std::vector<PixelRGB> bitmap(256 * 32, untouched);
    screenGeometry.width = 256;
    renderTextLine("kradulf6", 0, 0, bitmap.data());
    screenGeometry.width = frameWidth;
    textures.fontTexture = generated;
    // Checked only after the font pointer is back, since a failing ASSERT returns at once and
    // would leave it null for later tests.
    for (PixelRGB p : bitmap) {
        ASSERT_EQ(p, untouched);
    }
}
