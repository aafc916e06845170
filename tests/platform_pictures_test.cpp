// The pictures the platform writes and shows: PNG files that a reader decodes to exactly the pixels
// given, in the smallest palette form that holds them, and the VGA's 720 x 400 raster with its 9-dot
// cells, the one the window and the video capture both show.
#include <gtest/gtest.h>

#include <random>

#include "picture_file.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "recorder/png_writer.h"
#include "process.h"

namespace {

struct PngCase {
    const char* name;
    int32_t width, height;
    uint32_t colours;  // distinct colours in the picture
    int depth;         // bit depth in the header
    int colourType;    // 3 palette, 2 RGB
};

TEST(PngWriter, DecodesToThePixelsGivenInTheSmallestFormThatHoldsThem)
{
    const PngCase cases[] = {
        {"one colour", 7, 3, 1, 4, 3},
        {"16 shades, a frame's size", 160, 100, 16, 4, 3},
        {"odd width: the last half byte of a row", 161, 5, 16, 4, 3},
        {"17 colours", 64, 64, 17, 8, 3},
        {"256 colours", 64, 64, 256, 8, 3},
        {"257 colours", 64, 64, 257, 8, 2},
        {"a full-colour texture", 256, 256, 65536, 8, 2},
        {"one pixel", 1, 1, 1, 4, 3},
    };
    TempDir dir;
    PngWriter writer{};
    std::mt19937 random(7);
    for (const PngCase& c : cases) {
        // Colours with their top byte set too: it is not part of the picture.
        std::vector<uint32_t> colours(c.colours);
        for (uint32_t k = 0; k < c.colours; ++k) {
            colours[k] = (k * 0x9E3779B1u & 0xFFFFFF) | (random() & 0xFF000000u);
        }
        std::vector<uint32_t> pixels(static_cast<size_t>(c.width * c.height));
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Every colour at least once, then at random, in runs and alone.
            pixels[i] = colours[i < colours.size() ? i : random() % c.colours];
        }
        const std::string path = (dir.path / "p.png").string();
        ASSERT_TRUE(pngEncode(writer, c.width, c.height, pixels.data())) << c.name;
        ASSERT_TRUE(writeFile(writer.file, path)) << c.name;
        // IHDR: bit depth at byte 24, colour type at 25.
        EXPECT_EQ(writer.file.at(24), c.depth) << c.name;
        EXPECT_EQ(writer.file.at(25), c.colourType) << c.name;
        int32_t w = 0, h = 0;
        std::vector<uint32_t> read;
        ASSERT_TRUE(readPicturePng(path, w, h, read)) << c.name;
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_EQ(read[i], pixels[i] & 0xFFFFFF) << c.name << " pixel " << i;
        }
    }
    pngWriterFree(writer);
}

TEST(PngWriter, AFileThatCannotBeWrittenIsReportedAndNotLeftHalfDone)
{
    TempDir dir;
    std::ofstream(dir.path / "file") << "x";
    PngWriter writer{};
    const uint32_t pixel = 0x123456;
    ASSERT_TRUE(pngEncode(writer, 1, 1, &pixel));
    errno = 0;
    EXPECT_FALSE(writeFile(writer.file, (dir.path / "file" / "p.png").string()));
    EXPECT_EQ(errno, ENOTDIR);
    pngWriterFree(writer);
}

// The 9-dot cell: the half blocks and the full block light their dots, the ninth repeating the eighth;
// any other character shows its background.  Four scanlines a cell, the first of which alone (the web
// page's canvas) is the same dots.
TEST(VgaRaster, CellsAreNineDotsWideAndFourScanlinesHigh)
{
    struct Case {
        const char* name;
        uint8_t character;
        bool blinking;
        uint8_t attribute;
        const char* dots;  // 'f' foreground, 'b' background
        int foreground, background;  // colour numbers
    };
    const Case cases[] = {
        {"left half block", 0xDD, false, 0x5A, "ffffbbbbb", 0xA, 0x5},
        {"right half block", 0xDE, false, 0x5A, "bbbbfffff", 0xA, 0x5},
        {"full block", 0xDB, false, 0x5A, "fffffffff", 0xA, 0x5},
        {"a letter shows as its background", 'A', false, 0x5A, "bbbbbbbbb", 0xA, 0x5},
        {"bright background", 0xDD, false, 0xC3, "ffffbbbbb", 0x3, 0xC},
        {"blinking: bit 7 is not part of the background", 0xDD, true, 0xC3, "ffffbbbbb", 0x3, 0x4},
    };
    biosSetVideoMode(3);
    vgaOut(0x3D4, 9);
    vgaOut(0x3D5, 3);
    // Sixteen distinct colours in the DAC registers the attribute controller selects.
    const std::array<uint8_t, 16> registers = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int k = 0; k < 16; ++k) {
        vgaOut(0x3C8, registers[static_cast<size_t>(k)]);
        vgaOut(0x3C9, static_cast<uint8_t>(k * 4));
        vgaOut(0x3C9, static_cast<uint8_t>(63 - k));
        vgaOut(0x3C9, static_cast<uint8_t>(k));
    }
    const auto colourOf = [](int k) {
        return static_cast<uint32_t>(dacTo8Bit(static_cast<uint8_t>(k * 4)) << 16 |
                                     dacTo8Bit(static_cast<uint8_t>(63 - k)) << 8 | dacTo8Bit(static_cast<uint8_t>(k)));
    };
    static VgaRaster raster;
    static VgaCellScanlines cellScanlines;
    for (const Case& c : cases) {
        biosSetBlinking(c.blinking);
        uint8_t* text = vgaTextMemory();
        for (int cell = 0; cell < 8000; ++cell) {
            text[cell * 2] = 0xDD;
            text[cell * 2 + 1] = 0x00;
        }
        const int row = 37, column = 51;
        text[(row * 80 + column) * 2] = c.character;
        text[(row * 80 + column) * 2 + 1] = c.attribute;
        vgaRenderRaster(raster);
        for (int scanline = 0; scanline < 4; ++scanline) {
            for (int dot = -1; dot <= 9; ++dot) {
                const int x = column * 9 + dot, y = row * 4 + scanline;
                const uint32_t shown = raster[static_cast<size_t>(y * rasterWidth + x)];
                const uint32_t expected = dot < 0 || dot > 8 ? colourOf(0)  // the neighbours: colour 0
                                          : c.dots[dot] == 'f' ? colourOf(c.foreground)
                                                               : colourOf(c.background);
                EXPECT_EQ(shown, expected) << c.name << ", dot " << dot << ", scanline " << scanline;
            }
        }
        // The cells above and below are untouched.
        EXPECT_EQ(raster[static_cast<size_t>((row * 4 - 1) * rasterWidth + column * 9)], colourOf(0)) << c.name;
        EXPECT_EQ(raster[static_cast<size_t>((row * 4 + 4) * rasterWidth + column * 9)], colourOf(0)) << c.name;
        // One scanline a row of cells, in colours of the caller's own form (here the colour number plus a
        // mark), is the raster's scanline dot for dot.
        std::array<uint32_t, 16> marked;
        for (size_t k = 0; k < 16; ++k) {
            marked[k] = 0xAB000000u | vgaAttributeColours()[k];
        }
        cellScanlines.fill(0);
        vgaRenderCellScanlines(cellScanlines, marked);
        for (int y = 0; y < pictureHeight; ++y) {
            for (int x = 0; x < rasterWidth; ++x) {
                const size_t at = static_cast<size_t>(y * rasterWidth + x);
                if (cellScanlines[at] != (0xAB000000u | raster[static_cast<size_t>(y * 4 * rasterWidth + x)])) {
                    ADD_FAILURE() << c.name << ": cell scanline dot " << x << ", row " << y;
                    y = pictureHeight;
                    break;
                }
            }
        }
    }
    biosSetVideoMode(3);
}

}  // namespace
