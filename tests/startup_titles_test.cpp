// startup_titles_test.cpp — the five title bitmaps of start-up and the zoom values of the title frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/data.h"
#include "scenes_font_synthetic.h"
#include "music/music.h"
#include "picture_file.h"
#include "platform/pc.h"
#include "screen_setup.h"
#include "startup/startup.h"

namespace {

class Titles : public testing::Test {
protected:
    void SetUp() override { setUpScreen(); }
};

}  // namespace

TEST_F(Titles, FiveBlocksAreTakenInOrderBeforeAnyTextIsDrawn)
{
    SyntheticFont font{makeCodedFont()};
    prepareTitles();
    const std::array<TextBitmap, 5>& t = titleSequence.titleBitmaps;
    const int32_t widths[] = {256, 192, 192, 256, 448};
    const uint32_t blockBytes[] = {32768, 24576, 24576, 32768, 65536};
    // Consecutive blocks, each after the previous block's payload and the next header word: all five
    // were taken from the free end of the Arena one after the other.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t[i].width, widths[i]);
        EXPECT_EQ(t[i].height, 32);
        if (i > 0) {
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(t[i].pixels),
                      reinterpret_cast<const uint8_t*>(t[i - 1].pixels) + blockBytes[i - 1] + 4);
        }
    }
    EXPECT_EQ(screenGeometry.width, 160);
    EXPECT_EQ(screenGeometry.height, 100);
    EXPECT_EQ(screenGeometry.pixelCount, 16000);
    EXPECT_EQ(screenGeometry.rowStart[199], 160 * 199);
}

TEST_F(Titles, EachBitmapHoldsItsTextFromColumn1AndBlackElsewhere)
{
    // Memory handed out and freed before, as a scene set-up's temporary block is, comes back dirty.
    void* used = allocOrDie(300000);
    std::memset(used, 0x5A, 300000);
    arenaFree(used);
    SyntheticFont font{makeCodedFont()};
    prepareTitles();
    for (size_t i = 0; i < 5; ++i) {
        const TextBitmap& b = titleSequence.titleBitmaps[i];
        const int32_t n = static_cast<int32_t>(std::strlen(titleTexts[i]));
        for (int32_t r = 0; r < 32; ++r) {
            for (int32_t c = 0; c < b.width; ++c) {
                const PixelRGB p = b.pixels[r * b.width + c];
                if (c == 0 || c > 31 * n) {
                    ASSERT_EQ(p, 0u) << titleTexts[i] << " column " << c << " row " << r;
                } else {
                    const int32_t k = (c - 1) / 31;
                    ASSERT_EQ(p, codedTexel(glyphCell(static_cast<uint8_t>(titleTexts[i][k])), r, c - 31 * k))
                        << titleTexts[i] << " column " << c << " row " << r;
                }
            }
        }
    }
    // The last title's block is larger than its 448 x 32 pixels; the rest is left black too.
    const TextBitmap& last = titleSequence.titleBitmaps[4];
    for (int32_t i = 448 * 32; i < 65536 / 4; ++i) {
        ASSERT_EQ(last.pixels[i], 0u) << i;
    }
}

TEST_F(Titles, WithoutAFontTheTitlesAreBlack)
{
    PixelRGB* const generated = textures.fontTexture;
    textures.fontTexture = nullptr;
    prepareTitles();
    textures.fontTexture = generated;
    for (const TextBitmap& b : titleSequence.titleBitmaps) {
        for (int32_t i = 0; i < b.width * b.height; ++i) {
            ASSERT_EQ(b.pixels[i], 0u);
        }
    }
    EXPECT_EQ(screenGeometry.width, 160);
}

TEST(TitleZoomValue, SwellsToTwoHundredFortyAndIsHiddenInTheNegativeHalf)
{
    struct Case {
        int32_t t;
        int32_t d;      // titles 1 to 4
        int32_t final;  // title 5
    };
    // sin(t / 4200) * 240 is 7.9985 at t = 140 and 8.0556 at 141; the peak 239.9999992 at 6597.
    const Case cases[] = {
        {-288, -16, 61}, {0, 0, 66},      {140, 7, 67},     {141, 8, 68},        {-140, -7, 64},
        {-141, -8, 63},  {6597, 239, 125}, {13194, 0, 66},  {13195, 0, 65},      {19792, -239, 6},
        {32986, 239, 125}, {59375, 239, 125}, {85764, 239, 125}, {100000, -232, 7}, {-6597, -239, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titleZoomValue(c.t), c.d) << "t " << c.t;
        EXPECT_EQ(finalTitleZoomValue(c.t), c.final) << "t " << c.t;
    }
}

// Title frames as the screen shows them, through the presentation and the DAC in P1, with a lettered
// stand-in font: every pixel is one of P1's colours, and the text is lit about the centre.  With
// KRADULF6_PICTURE_DIR set, the frames and the bitmaps are written there as PNGs to look at.
TEST_F(Titles, TitleFramesShowInP1sColours)
{
    SyntheticFont font{makeLetteredFont()};
    prepareTitles();
    initTextDisplay();
    fillShadePalette(paletteP1);
    uploadPalette();
    std::array<uint32_t, 16> p1{};
    for (size_t k = 0; k < 16; ++k) {
        const ShadeColour& c = paletteState.shadePalette[k];
        p1[k] = static_cast<uint32_t>(dacTo8Bit(c.red) << 16 | dacTo8Bit(c.green) << 8 | dacTo8Bit(c.blue));
    }
    const char* dir = pictureDirectory();
    for (size_t i = 0; i < 5; ++i) {
        const TextBitmap& b = titleSequence.titleBitmaps[i];
        if (dir != nullptr) {
            const std::string name = "/bitmap-" + std::to_string(i + 1) + ".png";
            EXPECT_TRUE(writePicturePng(dir + name, b.width, b.height, b.pixels)) << dir << name;
        }
        for (int32_t d : {8, 40, 100, 160, 240}) {
            clearFrame(displayState.frameBuffer, 0);
            drawTitleZoom(b, d, displayState.frameBuffer);
            presentFrame(displayState.frameBuffer);
            std::array<uint32_t, pictureWidth * pictureHeight> screen{};
            vgaRenderPicture(screen);
            bool lit = false;
            for (uint32_t p : screen) {
                ASSERT_NE(std::find(p1.begin(), p1.end(), p), p1.end()) << std::hex << p;
                lit = lit || p != 0;
            }
            EXPECT_TRUE(lit) << "title " << i + 1 << " d " << d;
            if (dir != nullptr) {
                const std::string name = "/title-" + std::to_string(i + 1) + "-d" + std::to_string(d) + ".png";
                EXPECT_TRUE(writePicturePng(dir + name, pictureWidth, pictureHeight, screen.data())) << dir << name;
            }
        }
    }
}
