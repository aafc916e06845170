// texgen_pictures_test.cpp — the three 1-bit pictures keep to their layout: the font's cells and
// margins, the portraits' bounding boxes.  Set bits are white.
#include "data/data.h"
#include "texgen_fixture.h"

namespace {

// Reads single pixels out of texture scripts 11, 12 and 13 and checks where the drawings may lie.
// white() skips 4 + 9 bytes, counts 256 pixels to a row and takes the lowest bit of a byte first:
// pixel (3, 1) has index 259, so it is bit 3 of byte 45. Both tests go through it: the font test
// looks for set bits cell by cell, the portrait test for clear bits over the whole picture.
bool white(std::span<const uint8_t> script, uint32_t x, uint32_t y)
{
    const uint32_t i = y * 256 + x;
    return (script[4 + 9 + i / 8] >> (i % 8) & 1) != 0;
}

TEST(TexgenPictures, FontCells)
{
    const std::span<const uint8_t> font = textureScript(13);
    for (uint32_t cell = 0; cell < 64; ++cell) {
        const uint32_t left = 32 * (cell % 8);
        const uint32_t top = 32 * (cell / 8);
        uint32_t lit = 0;
        // An empty cell leaves topRow at 32 and bottomRow at 0, so for the bar it is the check on
        // bottomRow that fails then.
        uint32_t topRow = 32;
        uint32_t bottomRow = 0;
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                if (!white(font, left + x, top + y)) {
                    continue;
                }
                ++lit;
                topRow = std::min(topRow, y);
                bottomRow = std::max(bottomRow, y);
                EXPECT_TRUE(x >= 2 && x <= 30 && y >= 1 && y <= 30)
                    << "cell " << cell << " has a white pixel at (" << x << ", " << y << ") in its margin";
            }
        }
        if (cell < 37) {
            EXPECT_GT(lit, 40u) << "glyph cell " << cell << " is (nearly) empty";
        } else {
            EXPECT_EQ(lit, 0u) << "cell " << cell << " must be empty";
        }
        if (cell == 36) {  // the low bar
            EXPECT_GE(topRow, 28u);
            EXPECT_EQ(bottomRow, 30u);
        }
    }
}

TEST(TexgenPictures, PortraitBoxes)
{
    struct Box {
        uint32_t script, left, right, top, bottom;
    };
    for (const Box& b : {Box{11, 8, 113, 5, 162}, Box{12, 8, 61, 6, 100}}) {
        const std::span<const uint8_t> picture = textureScript(b.script);
        uint32_t dark = 0;
        for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                const bool inside = x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
                if (!white(picture, x, y)) {
                    ++dark;
                    // The first stray pixel ends the test, which spares thousands of messages for
                    // a shifted picture.
                    ASSERT_TRUE(inside) << "script " << b.script << ": black at (" << x << ", " << y << ")";
                }
            }
        }
        // Both edges belong to the box, hence the + 1: script 11 has 106 * 158 = 16748 pixels.
        const uint32_t area = (b.right - b.left + 1) * (b.bottom - b.top + 1);
        EXPECT_GT(dark, area / 10) << "script " << b.script << " has hardly a drawing";
        EXPECT_LT(dark, area * 9 / 10) << "script " << b.script << " is nearly all black";
    }
}

}  // namespace
