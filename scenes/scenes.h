// scenes.h — effects and scenes: the font and the title zoom with the two 2D blits, the shade sampler
// and its tables, and the five scenes of the schedule, each an init routine run once at start-up and a
// draw routine run once per frame.
#pragma once

#include <cstdint>

#include "display/display.h"

// ---------------------------------------------------------------------------------------------------
// Pictures and blits
// ---------------------------------------------------------------------------------------------------

// A rendered title text: width x height PixelRGB from the Arena, all zero (black) when new.
struct TextBitmap {
    int32_t width;
    int32_t height;
    PixelRGB* pixels;
};

// Draws the sourceWidth x sourceHeight picture scaled to w x h with its top-left corner at (x, y),
// adding it channel by channel with saturation (the destination's top byte stays).  Columns step in
// 16.16 fixed point, rows by a single-precision step; the layout and clipping come from ScreenGeometry
// (width, height and pixelCount).  The source may hold at most 65536 pixels.
void blitScaledAdditive(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sourceWidth, int32_t sourceHeight,
                        const PixelRGB* source, PixelRGB* destination);

// Copies the w x h picture unscaled and opaquely to (x, y), clipped by ScreenGeometry.
void blitPicture(int32_t x, int32_t y, int32_t w, int32_t h, const PixelRGB* source, PixelRGB* destination);

// ---------------------------------------------------------------------------------------------------
// Font and title zoom
//
// FontTexture holds 32 x 32 glyph cells, eight a band of 32 texel rows: A..Z (cells 0..25), 1..9
// (26..34), 0 (35), a bar (36) and a blank cell (37).  Text is laid out 31 pixels a character; column 0
// of a cell is never drawn, so a cell's 31 drawn columns exactly fill the pitch.
// ---------------------------------------------------------------------------------------------------

inline constexpr int32_t glyphSize = 32;
inline constexpr int32_t glyphPitch = 31;
inline constexpr int32_t blankGlyph = 37;

struct TextLayout {
    int32_t textLineY;  // the line position renderTextLine continues at when given y = -1; 0 at start
};
extern TextLayout textLayout;

// The cell a character code draws: space the blank cell, "a".."z" cells 0..25, "1".."9" 26..34, "0"
// 35, any other code below 64 that cell itself, and every other code of 64 and above the blank cell.
int32_t glyphCell(uint8_t character);
// Copies columns 1..31 of the character's cell, all 32 bits and black texels too, with its top-left
// corner at (x, y) in a destination of ScreenGeometry.width x height; rows and columns outside it are
// skipped.  Draws nothing while FontTexture has not been generated.
void drawGlyph(uint8_t character, int32_t x, int32_t y, PixelRGB* destination);
// Character k of the zero-terminated text at (x + 31k, line), where line is y, or textLineY when y is -1
// (otherwise textLineY := y).  Afterwards textLineY grows by 32, whatever the text's length.
void renderTextLine(const char* text, int32_t x, int32_t y, PixelRGB* destination);

// The bitmap added onto the FrameBuffer 2d wide and 2q high (q = d / 8, truncated) about column 79 and
// row 49: blitScaledAdditive at (79 - d, 49 - q).  Nothing shows for d below 8.
void drawTitleZoom(const TextBitmap& bitmap, int32_t d);
// The zoom of titles 1 to 4 at demoTime t: trunc(sin(t / 4200) * 240), from -240 to 240.
int32_t titleZoomValue(int32_t t);
// The zoom of title 5 at demoTime t: trunc(sin(t / 4200) * 60 + 66), from 6 to 126.
int32_t finalTitleZoomValue(int32_t t);
