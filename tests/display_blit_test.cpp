// display_blit_test.cpp — the two picture blits: clipping at every edge of the destination, the 16.16 column
// and single-precision row stepping of the scaled blit, saturation, and no access outside a picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/display.h"
#include "screen_setup.h"

namespace {

constexpr PixelRGB guardValue = 0xDEADBEEF;
constexpr int32_t guardPixels = 64;

// A small destination of width x height (pixelCount given separately) with guard bands on both sides,
// so a write outside it shows.
struct Destination {
    Destination(int32_t w, int32_t h, int32_t n)
        : width(w), height(h), memory(static_cast<size_t>(2 * guardPixels + w * h), guardValue)
    {
        std::fill_n(pixels(), w * h, PixelRGB{0});
        screenGeometry.width = w;
        screenGeometry.height = h;
        screenGeometry.pixelCount = n;
    }
    PixelRGB* pixels() { return memory.data() + guardPixels; }
    PixelRGB at(int32_t column, int32_t row) { return pixels()[row * width + column]; }
    bool guardsIntact() const
    {
        for (int32_t i = 0; i < guardPixels; ++i) {
            const auto j = static_cast<size_t>(i);
            if (memory[j] != guardValue || memory[memory.size() - 1 - j] != guardValue) {
                return false;
            }
        }
        return true;
    }
    int32_t width;
    int32_t height;
    std::vector<PixelRGB> memory;
};

// Picture pixel (column, row): red 0x40, green row + 1, blue column + 1, top byte 0 (so adding it onto
// a black destination copies it).
PixelRGB pictureTexel(int32_t column, int32_t row)
{
    return 0x00400000u | static_cast<uint32_t>(row + 1) << 8 | static_cast<uint32_t>(column + 1);
}

std::vector<PixelRGB> makePicture(int32_t width, int32_t height)
{
    std::vector<PixelRGB> p(static_cast<size_t>(width * height));
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            p[static_cast<size_t>(r * width + c)] = pictureTexel(c, r);
        }
    }
    return p;
}

class Blit : public testing::Test {
protected:
    void SetUp() override { setUpScreen(); }
    void TearDown() override { setUpScreen(); }
};

enum class BlitKind { scaledAdditive, picture };

void blitUnscaled(BlitKind kind, int32_t x, int32_t y, int32_t w, int32_t h, const PixelRGB* source,
                  PixelRGB* destination)
{
    if (kind == BlitKind::scaledAdditive) {
        blitScaledAdditive(x, y, w, h, w, h, source, destination);
    } else {
        blitPicture(x, y, w, h, source, destination);
    }
}

}  // namespace

// At scale 1 both blits put picture pixel (c - x, r - y) at (c, r) wherever that lies in both.
TEST_F(Blit, BothBlitsClipAtEveryEdge)
{
    constexpr int32_t pw = 6;
    constexpr int32_t ph = 4;
    struct Case {
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {5, 3},    {0, 0},     {10, 6},                          // inside, touching the corners
        {-3, 3},   {13, 3},    {5, -2},   {5, 8},                // across the left, right, top and bottom edges
        {-3, -2},  {13, -2},   {-3, 8},   {13, 8},               // across the corners
        {-5, 3},   {15, 3},    {5, -3},   {5, 9},                // one column or row left
        {-6, 3},   {16, 3},    {17, 3},   {5, -4},  {5, 10},     // just outside: nothing
        {-1000, 3}, {1000, 3}, {5, -1000}, {5, 1000},
    };
    const std::vector<PixelRGB> picture = makePicture(pw, ph);
    for (BlitKind kind : {BlitKind::scaledAdditive, BlitKind::picture}) {
        for (const Case& c : cases) {
            Destination d(16, 10, 160);
            blitUnscaled(kind, c.x, c.y, pw, ph, picture.data(), d.pixels());
            for (int32_t r = 0; r < d.height; ++r) {
                for (int32_t col = 0; col < d.width; ++col) {
                    const bool inside = col - c.x >= 0 && col - c.x < pw && r - c.y >= 0 && r - c.y < ph;
                    const PixelRGB expected = inside ? pictureTexel(col - c.x, r - c.y) : 0;
                    ASSERT_EQ(d.at(col, r), expected) << (kind == BlitKind::picture ? "picture" : "scaled") << " at "
                                                      << c.x << "," << c.y << ": pixel " << col << "," << r;
                }
            }
            EXPECT_TRUE(d.guardsIntact());
        }
    }
}

// The blits stop at pixelCount even inside a row: with width 16 and only 150 pixels, row 9 holds
// pixels 144..149 only.
TEST_F(Blit, NothingIsWrittenAtOrBeyondPixelCount)
{
    const std::vector<PixelRGB> picture = makePicture(6, 4);
    for (BlitKind kind : {BlitKind::scaledAdditive, BlitKind::picture}) {
        Destination d(16, 10, 150);
        blitUnscaled(kind, 2, 7, 6, 4, picture.data(), d.pixels());
        EXPECT_EQ(d.at(2, 9), pictureTexel(0, 2));
        EXPECT_EQ(d.at(5, 9), pictureTexel(3, 2));
        for (int32_t i = 150; i < 160; ++i) {
            EXPECT_EQ(d.pixels()[i], 0u) << i;
        }
        EXPECT_TRUE(d.guardsIntact());
    }
}

TEST_F(Blit, PictureOfATextureAtTheOriginShowsItsTopLeftCorner)
{
    std::vector<PixelRGB> texture(256 * 256);
    for (uint32_t i = 0; i < texture.size(); ++i) {
        texture[i] = 0xAB000000u | i;  // copied whole, top byte included
    }
    blitPicture(0, 0, 256, 256, texture.data(), displayState.frameBuffer);
    EXPECT_EQ(displayState.frameBuffer[0], 0xAB000000u);
    EXPECT_EQ(displayState.frameBuffer[159], 0xAB000000u | 159u);
    EXPECT_EQ(displayState.frameBuffer[99 * 160 + 159], 0xAB000000u | (99u * 256 + 159));
    clearFrame(displayState.frameBuffer, 0);
    blitPicture(0, -10, 256, 256, texture.data(), displayState.frameBuffer);
    EXPECT_EQ(displayState.frameBuffer[0], 0xAB000000u | (10u * 256));
    EXPECT_EQ(displayState.frameBuffer[99 * 160 + 7], 0xAB000000u | (109u * 256 + 7));
}

// Output row r takes source row trunc(r * yStep), yStep = sourceHeight / h stored as a float, every
// rounding toward zero.  The cases are ones where another step gives another row.
TEST_F(Blit, ScaledRowsStepBySinglePrecision)
{
    struct Case {
        int32_t sourceHeight;
        int32_t h;
        int32_t row;        // output row, drawn at the top of the screen
        int32_t sourceRow;  // the source row it shows
        const char* why;
    };
    const Case cases[] = {
        {32, 6, 0, 0, "row 0"},
        {32, 6, 1, 5, "5.33"},
        {32, 6, 2, 10, "10.67"},
        {32, 6, 3, 15, "32 / 6 rounded to nearest (5.3333335) would give row 16"},
        {32, 6, 4, 21, "21.33"},
        {32, 6, 5, 26, "26.67"},
        // 35216 / 273 = 128.996337..: the float step gives 272 * yStep = 35086.9998; a step kept in double
        // or extended precision, or a float rounded to nearest, would take source row 35087.
        {35216, 273, 272, 35086, "a single-precision step"},
        {35216, 273, 271, 34958, "34958.003"},
    };
    for (const Case& c : cases) {
        const std::vector<PixelRGB> picture = makePicture(1, c.sourceHeight);
        clearFrame(displayState.frameBuffer, 0);
        blitScaledAdditive(0, -c.row, 1, c.h, 1, c.sourceHeight, picture.data(), displayState.frameBuffer);
        EXPECT_EQ(displayState.frameBuffer[0], pictureTexel(0, c.sourceRow))
            << c.sourceHeight << " rows over " << c.h << ", output row " << c.row << ": " << c.why;
    }
    // Nothing below the last output row.
    clearFrame(displayState.frameBuffer, 0);
    const std::vector<PixelRGB> picture = makePicture(1, 32);
    blitScaledAdditive(0, 0, 1, 6, 1, 32, picture.data(), displayState.frameBuffer);
    EXPECT_EQ(displayState.frameBuffer[6 * 160], 0u);
}

TEST_F(Blit, ScaledColumnsStepIn1616FixedPoint)
{
    // 3 source columns over 8: xStep = trunc(3 * 65536 / 8) = 24576, so column c takes (24576 c) >> 16.
    const std::vector<PixelRGB> picture = makePicture(3, 2);
    blitScaledAdditive(0, 0, 8, 2, 3, 2, picture.data(), displayState.frameBuffer);
    const int32_t columns[] = {0, 0, 0, 1, 1, 1, 2, 2};
    for (int32_t c = 0; c < 8; ++c) {
        EXPECT_EQ(displayState.frameBuffer[c], pictureTexel(columns[c], 0)) << c;
        EXPECT_EQ(displayState.frameBuffer[160 + c], pictureTexel(columns[c], 1)) << c;
    }
    // 7 over 3: xStep = trunc(7 * 65536 / 3) = 152917 (2.33332825), so the columns are 0, 2, 4.
    const std::vector<PixelRGB> wide = makePicture(7, 1);
    clearFrame(displayState.frameBuffer, 0);
    blitScaledAdditive(0, 0, 3, 1, 7, 1, wide.data(), displayState.frameBuffer);
    EXPECT_EQ(displayState.frameBuffer[0], pictureTexel(0, 0));
    EXPECT_EQ(displayState.frameBuffer[1], pictureTexel(2, 0));
    EXPECT_EQ(displayState.frameBuffer[2], pictureTexel(4, 0));
}

TEST_F(Blit, AddingSaturatesEachChannelAndKeepsTheTopByte)
{
    struct Case {
        PixelRGB destination;
        PixelRGB source;
        PixelRGB result;
    };
    const Case cases[] = {
        {0x7F102030, 0x00FFFFFF, 0x7FFFFFFF},  // a white text pixel onto a lit pixel
        {0x12010203, 0xFF050607, 0x1206080A},  // the source's top byte is never added
        {0x00FF0000, 0x00010101, 0x00FF0101},  // one channel saturates, the others add
        {0xFF808080, 0x00808080, 0xFFFFFFFF},  // 128 + 128
        {0xC07F7F7F, 0x00808080, 0xC0FFFFFF},  // 255 exactly
        {0x00000000, 0x00000000, 0x00000000},
    };
    for (const Case& c : cases) {
        displayState.frameBuffer[0] = c.destination;
        blitScaledAdditive(0, 0, 1, 1, 1, 1, &c.source, displayState.frameBuffer);
        EXPECT_EQ(displayState.frameBuffer[0], c.result) << std::hex << c.destination << " + " << c.source;
    }
}

// Sizes and positions far outside the destination, empty and negative sizes: every access stays in
// the picture and the destination (the guards here, AddressSanitizer in the sanitizer build).
TEST_F(Blit, NoArgumentsReachOutsideThePictureOrTheDestination)
{
    const std::vector<PixelRGB> picture = makePicture(3, 5);
    const int32_t positions[] = {INT32_MIN, -70000, -17, -1, 0, 1, 15, 16, 17, 70000, INT32_MAX};
    const int32_t sizes[] = {INT32_MIN, -5, -1, 0, 1, 2, 7, 15, 300, 70000, INT32_MAX};
    for (int32_t x : positions) {
        for (int32_t w : sizes) {
            for (int32_t y : {INT32_MIN, -3, 0, 9, 10, INT32_MAX}) {
                for (int32_t h : {INT32_MIN, -1, 0, 1, 6, 12, 100}) {
                    Destination d(16, 10, 160);
                    blitScaledAdditive(x, y, w, h, 3, 5, picture.data(), d.pixels());
                    if (w > 0 && w <= 300) {
                        blitPicture(x, y, std::min(w, 3), std::min(h, 5), picture.data(), d.pixels());
                    }
                    ASSERT_TRUE(d.guardsIntact()) << x << "," << y << " " << w << "x" << h;
                }
            }
        }
    }
    Destination d(16, 10, 160);
    for (int32_t sw : {INT32_MIN, -3, 0}) {
        blitScaledAdditive(0, 0, 16, 10, sw, 5, picture.data(), d.pixels());
        blitScaledAdditive(0, 0, 16, 10, 3, sw, picture.data(), d.pixels());
    }
    EXPECT_EQ(d.at(0, 0), 0u);
}

// The accumulator's 16-bit integer part reaches 65536 source pixels at most, so a picture declared far
// larger is read only within its first 65536; working out where a row starts must not overflow on the
// way either (the sanitizer build checks that).
TEST_F(Blit, AHugeDeclaredSourceIsReadOnlyWithinItsReachableSixtyFourKPixels)
{
    const std::vector<PixelRGB> picture(65536, 0x00010203);
    for (const int32_t side : {65536, 1 << 24, INT32_MAX}) {
        Destination d(16, 10, 160);
        blitScaledAdditive(0, 0, 16, 10, side, side, picture.data(), d.pixels());
        ASSERT_TRUE(d.guardsIntact()) << side;
        EXPECT_EQ(d.at(0, 0), 0x00010203u) << side;
    }
}
