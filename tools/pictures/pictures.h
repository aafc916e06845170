// pictures.h — the host tool that draws the three 1-bit pictures the texture scripts carry: the font's
// glyph sheet and two portraits.  Everything is drawn from shapes written here; the tool uses only
// + - * / and sqrt (all correctly rounded), never a libm transcendental, so every machine draws the same
// bits and the committed files can be checked against a fresh run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A 256 x 256 picture, one byte per pixel, 1 = black (the PBM convention: the files show the pictures
// as they appear on screen).
inline constexpr int pictureSize = 256;
struct Bitmap {
    std::array<uint8_t, pictureSize * pictureSize> black{};
    uint8_t& at(int x, int y) { return black[static_cast<size_t>(y * pictureSize + x)]; }
    uint8_t at(int x, int y) const { return black[static_cast<size_t>(y * pictureSize + x)]; }
};

// A point of the drawing plane: pixel (x, y) is the unit square [x, x+1) x [y, y+1), y grows downwards.
struct Point {
    double x, y;
};

// The rectangle of pixels a portrait may use; everything outside stays white.
struct PixelBox {
    int x0, y0, x1, y1;  // inclusive
};
inline constexpr PixelBox largePortraitBox{8, 5, 113, 162};
inline constexpr PixelBox smallPortraitBox{8, 6, 61, 100};

// The glyph sheet: white glyphs on black, cell k at column 32 (k mod 8), row 32 (k div 8).
inline constexpr int glyphCount = 37;
Bitmap drawFont();

// The portraits: black drawings on white, inside largePortraitBox and smallPortraitBox.
Bitmap drawLargePortrait();
Bitmap drawSmallPortrait();

// The portraits' shading before dithering: 256 x 256 grey levels, 255 white.
std::vector<uint8_t> largePortraitShading();
std::vector<uint8_t> smallPortraitShading();

// The bits within `box` whose image under the scripts' three-pass blur is closest to `tone` (256 x 256
// brightness values, 1 white); pixels of tone 1 stay white, everything outside the box is white.
Bitmap ditherForBlur(const std::vector<double>& tone, PixelBox box);

// Raw PBM (P4), rows top first, the most significant bit of a byte the leftmost pixel.
bool writePbm(const std::string& path, const Bitmap& picture);

// Enlarged views and the pictures as the screen shows them, as PNG files in `directory`.
bool writePreviews(const std::string& directory, const Bitmap& font, const Bitmap& large, const Bitmap& small);
