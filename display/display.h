// display.h — the text-mode display: the FrameBuffer and ScreenGeometry, the 80 x 100 half-block text
// mode, the exit-key check, the 16 shade palettes with their beat flashes, and the byte tables of
// channel arithmetic.
//
// Every frame is rendered in full colour into the 160 x 100 FrameBuffer and then reduced, pixel by pixel,
// to one of 16 shades: cell (row, column) shows pixel 2*column in its left half (the foreground of
// character 0xDD) and pixel 2*column + 1 in its right half (the background).
#pragma once

#include <array>
#include <cstdint>

// 32-bit colour: blue in bits 0..7, green 8..15, red 16..23; the top byte carries no colour.
using PixelRGB = uint32_t;

// ---------------------------------------------------------------------------------------------------
// Frame buffer and presentation
// ---------------------------------------------------------------------------------------------------

inline constexpr int32_t frameWidth = 160;
inline constexpr int32_t frameHeight = 100;

// The layout every drawing routine takes its destination's row length and clip rectangle from.  rowStart
// is filled once at start-up with 160-pixel offsets; a caller that changes width for a moment (the title
// preparation) leaves rowStart and pixelCount as they are.
struct ScreenGeometry {
    int32_t width;
    int32_t height;
    int32_t pixelCount;
    std::array<int32_t, 200> rowStart;
};
extern ScreenGeometry screenGeometry;

// 160 x 100 PixelRGB from the Arena, taken once by start-up.  The two shade-index scenes write indices
// 0..15 into the same memory and show it with presentIndexed.
extern PixelRGB* frameBuffer;

// Text mode 3, blinking off, 4-scanline characters: 80 x 100 cells.
void initTextDisplay();
// Writes value into the first ScreenGeometry.pixelCount words of buffer.
void clearFrame(PixelRGB* buffer, uint32_t value);
// Shows 16000 pixels (always 160 a row) as shades (red + green + blue) / 48, then checkExitKey, then
// pollMusicPosition.
void presentFrame(const PixelRGB* buffer);
// Shows 16000 shade indices (the low byte of each entry), then checkExitKey.  No music poll.
void presentIndexed(const PixelRGB* buffer);
// Samples the keyboard once: scan code 1 (Escape) or 27 ("]") ends the program through fatalExit.
void checkExitKey();

// ---------------------------------------------------------------------------------------------------
// Shade palettes and flashes
// ---------------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------------
// Colour lookup tables
// ---------------------------------------------------------------------------------------------------

// ScaleTable and FadeTable are the two halves of one 65536-byte block, so that a level s = 0..255 indexes
// both without a branch: row s darkens for s < 128 (ScaleTable row s) and lightens from 128 on (FadeTable
// row s - 128).  Both blocks come from the Arena and live for the whole run.
struct ColourTables {
    uint8_t* scaleTable;     // [i * 256 + j] = (i * j) / 127, i = 0..127
    uint8_t* fadeTable;      // scaleTable + 32768: [i * 256 + j] = j moved towards 255 by level i of 127
    uint8_t* saturateTable;  // [k] = min(k, 255), k = 0..511: the saturated sum of two channel values
};
extern ColourTables colourTables;

// Allocates and fills the three tables; called once by initSystems.
void buildColourTables();

// Row s, column c of the 256-row light table formed by ScaleTable and FadeTable.
inline uint8_t lightLevel(uint32_t s, uint32_t c)
{
    return colourTables.scaleTable[s * 256 + c];
}
