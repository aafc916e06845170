// The presentation: shades, the cell layout, shade indices, and the exit keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "display/display.h"
#include "host/host.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "startup/startup.h"

namespace {

// One 160 x 100 frame shared by the presentation tests. Each test fills it, presents it and reads
// the resulting text cells back from VGA memory, so what one test leaves in it must be cleared
// before the next; SetUp does that.
std::array<PixelRGB, 16000> picture;

uint8_t attributeOfCell(int row, int column)
{
    // A cell is two bytes, character first and attribute second, with 80 cells to a row.
    return vgaTextMemory()[(row * 80 + column) * 2 + 1];
}

class PresentTest : public testing::Test {
protected:
    void SetUp() override
    {
        keyboardLatch(0);
        picture.fill(0);
        screenGeometry.width = 160;
        screenGeometry.height = 100;
        screenGeometry.pixelCount = 16000;
    }
};

TEST_F(PresentTest, ShadeIsTheChannelSumOverFortyEight)
{
    struct Case {
        PixelRGB pixel;
        uint8_t shade;
    };
    // The three low bytes are summed and divided by 48, rounding down: 0x2F alone is 47 and gives
    // 0, 0x101010 is 48 and gives 1, white is 765 and gives 15. The top byte must not count, hence
    // 0xFF000000 giving 0.
    const Case cases[] = {
        {0x00FFFFFF, 15}, {0x002F0000, 0}, {0x00101010, 1}, {0x00303030, 3},
        {0xFF000000, 0},  {0xFFFFFFFF, 15}, {0x7F101010, 1}, {0x000000FF, 5},
    };
    for (const Case& c : cases) {
        picture[0] = c.pixel;
        presentFrame(picture.data());
        EXPECT_EQ(attributeOfCell(0, 0) & 15, c.shade) << std::hex << c.pixel;
    }
}

TEST_F(PresentTest, PixelXYShowsInCellYXHalvedLeftHalfForEvenX)
{
    struct Case {
        int x, y;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{158, 99}, Case{159, 99}, Case{77, 42}}) {
        picture.fill(0);
        picture[static_cast<size_t>(c.y * 160 + c.x)] = 0x00FFFFFF;
        presentFrame(picture.data());
        // The left pixel fills the low nibble (foreground), the right one the high nibble
        // (background). For x = 77, y = 42 the cell is row 42, column 38, and its attribute is
        // 0xF0.
        const uint8_t expected = c.x % 2 == 0 ? 0x0F : 0xF0;
        EXPECT_EQ(attributeOfCell(c.y, c.x / 2), expected) << c.x << "," << c.y;
        // Character 0xDD is the left half block, so the foreground colour covers the left pixel
        // and the background the right.
        EXPECT_EQ(vgaTextMemory()[(c.y * 80 + c.x / 2) * 2], 0xDD);
        // Counting over all 8000 cells shows that the one white pixel touched no other cell.
        int lit = 0;
        for (int i = 0; i < 8000; ++i) {
            lit += vgaTextMemory()[i * 2 + 1] != 0;
        }
        EXPECT_EQ(lit, 1);
    }
}

// Every cell from its own two pixels, as 16000 consecutive pixels 160 a row, while ScreenGeometry is
// set to a title bitmap's 448 x 32.
TEST_F(PresentTest, ReadsSixteenThousandPixelsWhateverTheGeometry)
{
    // This is only 14336 pixels, so a presentation that followed the geometry would stop short of
    // the last rows.
    screenGeometry.width = 448;
    screenGeometry.height = 32;
    screenGeometry.pixelCount = 448 * 32;
    const auto shade = [](size_t i) { return static_cast<uint32_t>(i * 7 % 16); };
    for (size_t i = 0; i < picture.size(); ++i) {
        // Pixel 1, for example, has shade 7: 0x707070 sums to 336, and 336 / 48 is 7. With pixel 0
        // at shade 0, the first cell becomes 0x70.
        picture[i] = shade(i) * 16 * 0x010101u;  // grey: the channel sum over 48 is the shade
    }
    presentFrame(picture.data());
    for (int32_t row = 0; row < 100; ++row) {
        for (int32_t column = 0; column < 80; ++column) {
            const auto left = static_cast<size_t>(row * 160 + 2 * column);
            ASSERT_EQ(attributeOfCell(row, column), shade(left) + 16 * shade(left + 1)) << row << "," << column;
        }
    }    screenGeometry.width = 160;
    screenGeometry.height = 100;
    screenGeometry.pixelCount = 16000;
}

TEST_F(PresentTest, ClearedFrameShowsAttributeZeroEverywhere)
{
    // Starts white, so a clear that did nothing would show up as 0xFF attributes.
    picture.fill(0x00FFFFFF);
    clearFrame(picture.data(), 0);
    presentFrame(picture.data());
    for (int i = 0; i < 8000; ++i) {
        ASSERT_EQ(vgaTextMemory()[i * 2 + 1], 0) << i;
    }
}

TEST_F(PresentTest, IndexedEntriesAreTakenAsTheyAreInEightBitArithmetic)
{
    struct Case {
        PixelRGB left, right;
        uint8_t attribute;
    };
    // The attribute is left + 16 * right, cut to eight bits: 17 on the left gives 0x11, while 17
    // on the right gives 0x110, which leaves 0x10.
    const Case cases[] = {
        {0, 0, 0x00}, {15, 0, 0x0F}, {0, 15, 0xF0}, {3, 9, 0x93},
        {0xABCDEF07, 0x12345602, 0x27},  // only the low bytes count
        {17, 0, 0x11},                     // above 15: carries into the other nibble
        {0, 17, 0x10},
    };
    for (const Case& c : cases) {
        picture[0] = c.left;
        picture[1] = c.right;
        presentIndexed(picture.data());
        EXPECT_EQ(attributeOfCell(0, 0), c.attribute) << c.left << " " << c.right;
    }
}

TEST(ExitKey, ReleaseCodesAndOtherKeysDoNotEndTheProgram)
{
    // A release code is the make code with bit 7 set: 0x81 for Escape, 0x9B for the right bracket.
    // There is no expectation here; the test passes by still running after the loop.
    for (const int code : {0x00, 0x81, 0x9B, 0x02, 0x1C, 0x39, 0x1A, 0x1E}) {
        keyboardLatch(static_cast<uint8_t>(code));
        checkExitKey();
    }
    keyboardLatch(0);
}

class ExitKeyDeathTest : public testing::TestWithParam<uint8_t> {};

TEST_P(ExitKeyDeathTest, EscapeAndRightBracketEndTheProgram)
{
    keyboardLatch(GetParam());
    // Through the one exit path: the exit word on the console, sent where the death test reads.
    EXPECT_EXIT(
        {
            const OutputRedirect console(STDOUT_FILENO, STDERR_FILENO);
            checkExitKey();
        },
        testing::ExitedWithCode(0), "^dork!\n\r$");
    // The exit happens only in the death test's child process, so the parent still holds the key
    // and must drop it for later tests.
    keyboardLatch(0);
}

INSTANTIATE_TEST_SUITE_P(MakeCodes, ExitKeyDeathTest, testing::Values(uint8_t{0x01}, uint8_t{0x1B}));

TEST(Keyboard, TerminalCharactersMapToTheirKeysMakeCodes)
{
    struct Case {
        char c;
        uint8_t code;
    };
    // Characters and make codes are easily confused here: character 0x1B is Escape, whose make
    // code is 0x01, while make code 0x1B belongs to the right bracket.
    for (const Case c : {Case{']', 0x1B}, Case{'\x1b', 0x01}, Case{'a', 0x1E}, Case{'A', 0x1E}, Case{'1', 0x02},
                         Case{' ', 0x39}, Case{'[', 0x1A}, Case{'z', 0x2C}, Case{'\0', 0}}) {
        EXPECT_EQ(scanCodeOfCharacter(c.c), c.code) << c.c;
    }
}

TEST(TextMode, InitTextDisplaySetsFourScanlineCharactersAndBrightBackgrounds)
{
    initTextDisplay();
    EXPECT_TRUE(vgaPictureMode());
    // With blinking off, attribute bit 7 selects a bright background, which gives the right pixel
    // all 16 shades.
    EXPECT_FALSE(vga.blinking);
    // The register holds the character height less one, so 3 means four scanlines.
    EXPECT_EQ(vga.crtc[9], 3);
    biosSetVideoMode(3);
    EXPECT_FALSE(vgaPictureMode());
    EXPECT_TRUE(vga.blinking);
    EXPECT_EQ(vgaTextMemory()[0], ' ');
    EXPECT_EQ(vgaTextMemory()[1], 0x07);
}

TEST(TextMode, PictureShowsCellsThroughTheAttributeMappingAndTheDac)
{
    initTextDisplay();
    // Colour 6 is DAC register 20, colour 9 register 57.
    vgaOut(0x3C8, 20);
    // After the register number is set, three writes supply red, green and blue as six-bit levels.
    for (const int v : {63, 0, 21}) {
        vgaOut(0x3C9, static_cast<uint8_t>(v));
    }
    vgaOut(0x3C8, 57);
    for (const int v : {42, 63, 1}) {
        vgaOut(0x3C9, static_cast<uint8_t>(v));
    }
    uint8_t* cell = vgaTextMemory();
    cell[0] = 0xDD;
    cell[1] = 0x96;  // foreground 6, background 9
    std::array<uint32_t, 16000> shown{};
    vgaRenderPicture(shown);
    // Levels 63, 0, 21 widen to FF, 00, 55 for the left pixel; 42, 63, 1 widen to AA, FF, 04 for
    // the right.
    EXPECT_EQ(shown[0], 0xFF0055u);
    EXPECT_EQ(shown[1], 0xAAFF04u);
    biosSetVideoMode(3);
}

TEST(DacLevels, SixBitLevelsWidenWithRounding)
{
    struct Case {
        uint8_t level, wide;
    };
    // The scale is 255 / 63: level 62 gives 250.95, which rounds to 251, where truncation would
    // give 250.
    for (const Case c : {Case{0, 0}, Case{1, 4}, Case{21, 85}, Case{42, 170}, Case{62, 251}, Case{63, 255}}) {
        EXPECT_EQ(dacTo8Bit(c.level), c.wide) << int{c.level};
    }
}

}  // namespace
