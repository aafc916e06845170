// The VGA's 720 x 400 raster with its 9-dot cells, the one the window and the video capture both show.
#include <gtest/gtest.h>

#include <array>

#include "platform/pc.h"
#include "platform/platform.h"

namespace {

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
