// scenes_title_zoom_test.cpp — the title zoom: its placement about the screen centre, the zoom values
// that draw nothing, and the clipped columns that still move the source on.
#include <gtest/gtest.h>

#include <vector>

#include "scenes/scenes.h"
#include "screen_setup.h"

namespace {

// A title pixel that carries its position: red 0x20, green its row, blue its column.
PixelRGB titleTexel(int32_t column, int32_t row)
{
    return 0x00200000u | static_cast<uint32_t>(row) << 8 | static_cast<uint32_t>(column);
}

// A 256 x 32 title whose pixel (column, row) is titleTexel (column, row).
TextBitmap makeCodedTitle(std::vector<PixelRGB>& pixels)
{
    pixels.resize(256 * 32);
    for (int32_t r = 0; r < 32; ++r) {
        for (int32_t c = 0; c < 256; ++c) {
            pixels[static_cast<size_t>(r * 256 + c)] = titleTexel(c, r);
        }
    }
    return {256, 32, pixels.data()};
}

// The rectangle of FrameBuffer pixels that are not black.
struct Extent {
    int32_t left = 160, top = 100, right = -1, bottom = -1, count = 0;
};
Extent litExtent()
{
    Extent e;
    for (int32_t r = 0; r < 100; ++r) {
        for (int32_t c = 0; c < 160; ++c) {
            if (displayState.frameBuffer[r * 160 + c] != 0) {
                e.left = std::min(e.left, c);
                e.right = std::max(e.right, c);
                e.top = std::min(e.top, r);
                e.bottom = std::max(e.bottom, r);
                ++e.count;
            }
        }
    }
    return e;
}

class TitleZoom : public testing::Test {
protected:
    void SetUp() override
    {
        setUpScreen();
        title = makeCodedTitle(pixels);
    }
    std::vector<PixelRGB> pixels;
    TextBitmap title{};
};

}  // namespace

TEST_F(TitleZoom, ZoomValuesBelowEightDrawNothing)
{
    for (int32_t d : {7, 1, 0, -1, -8, -50, -240, INT32_MIN}) {
        drawTitleZoom(title, d, displayState.frameBuffer);
        EXPECT_EQ(litExtent().count, 0) << "d " << d;
    }
}

TEST_F(TitleZoom, ZoomEightDrawsSixteenByTwoAtColumn71Row48)
{
    drawTitleZoom(title, 8, displayState.frameBuffer);
    const Extent e = litExtent();
    EXPECT_EQ(e.left, 71);
    EXPECT_EQ(e.right, 86);
    EXPECT_EQ(e.top, 48);
    EXPECT_EQ(e.bottom, 49);
    EXPECT_EQ(e.count, 32);
    // 256 columns over 16: every 16th; 32 rows over 2: rows 0 and 16.
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(displayState.frameBuffer[48 * 160 + 71 + i], titleTexel(16 * i, 0));
        EXPECT_EQ(displayState.frameBuffer[49 * 160 + 71 + i], titleTexel(16 * i, 16));
    }
}

TEST_F(TitleZoom, ZoomHundredIsClippedAtBothSidesWhileTheSourceMovesOn)
{
    // x = -21, w = 200, xStep = trunc(256 * 65536 / 200) = 83886; y = 37, h = 24.
    drawTitleZoom(title, 100, displayState.frameBuffer);
    const Extent e = litExtent();
    EXPECT_EQ(e.left, 0);
    EXPECT_EQ(e.right, 159);
    EXPECT_EQ(e.top, 37);
    EXPECT_EQ(e.bottom, 60);
    EXPECT_EQ(e.count, 160 * 24);
    // Column 0 is the 21st of the row: source column (21 * 83886) >> 16 = 26; column 1 is 28; column
    // 159 is the 180th, source column 230.
    EXPECT_EQ(displayState.frameBuffer[37 * 160 + 0], titleTexel(26, 0));
    EXPECT_EQ(displayState.frameBuffer[37 * 160 + 1], titleTexel(28, 0));
    EXPECT_EQ(displayState.frameBuffer[37 * 160 + 159], titleTexel(230, 0));
    // 32 / 24 as a float lies just below 4/3, so output rows 3 and 6 take source rows 3 and 7.
    EXPECT_EQ(displayState.frameBuffer[40 * 160 + 0], titleTexel(26, 3));
    EXPECT_EQ(displayState.frameBuffer[43 * 160 + 0], titleTexel(26, 7));
    EXPECT_EQ(displayState.frameBuffer[60 * 160 + 0], titleTexel(26, 30));
}

TEST_F(TitleZoom, TheWidestZoomCoversTheScreenCentredOnRow49)
{
    // d = 240: 480 x 60 from (-161, 19).
    drawTitleZoom(title, 240, displayState.frameBuffer);
    const Extent e = litExtent();
    EXPECT_EQ(e.top, 19);
    EXPECT_EQ(e.bottom, 78);
    EXPECT_EQ(e.count, 160 * 60);
}

TEST_F(TitleZoom, TheZoomAddsOntoThePicture)
{
    clearFrame(displayState.frameBuffer, 0xFF0A0A0A);
    drawTitleZoom(title, 8, displayState.frameBuffer);
    EXPECT_EQ(displayState.frameBuffer[48 * 160 + 72], 0xFF0A0A0Au + titleTexel(16, 0));
    EXPECT_EQ(displayState.frameBuffer[47 * 160 + 72], 0xFF0A0A0Au);
}

TEST_F(TitleZoom, TheZoomDrawsIntoItsTargetOnly)
{
    std::vector<PixelRGB> target(16000, 0);
    drawTitleZoom(title, 100, target.data());
    EXPECT_EQ(litExtent().count, 0);  // the frame buffer is not the target
    EXPECT_EQ(target[37 * 160 + 0], titleTexel(26, 0));
    EXPECT_EQ(target[60 * 160 + 0], titleTexel(26, 30));
}
