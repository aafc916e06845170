// display.h — the text-mode display: the FrameBuffer and ScreenGeometry, the 80 x 100 half-block text
// mode, the exit-key check, the 16 shade palettes with their beat flashes, the byte tables of channel
// arithmetic, and the picture record with the two 2D blits that the titles, the flash pictures and the
// glow sprites share.
//
// Every frame is rendered in full colour into the 160 x 100 FrameBuffer and then reduced, pixel by pixel,
// to one of 16 shades: cell (row, column) shows pixel 2*column in its left half (the foreground of
// character 0xDD) and pixel 2*column + 1 in its right half (the background).
#pragma once

#include <array>
#include <cstdint>

#include "fpu/fpu.h"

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

struct DisplayState {
    // 160 x 100 PixelRGB from the Arena, taken once by start-up: the render target of every scene and
    // what presentFrame shows.  The two shade-index scenes write indices 0..15 into the same memory and
    // show it with presentIndexed.
    PixelRGB* frameBuffer;
};
extern DisplayState displayState;

// ScreenGeometry for the FrameBuffer: 160 x 100, pixelCount 16000, rowStart[i] = 160 i for all 200 rows.
void initScreenGeometry();
// Text mode 3, blinking off, 4-scanline characters: 80 x 100 cells.
void initTextDisplay();
// Writes value into the first ScreenGeometry.pixelCount words of buffer.
void clearFrame(PixelRGB* buffer, uint32_t value);
// Shows 16000 pixels (always 160 a row) as shades (red + green + blue) / 48, then checkExitKey, then
// pollMusicPosition.
void presentFrame(const PixelRGB* buffer);
// Shows 16000 shade indices (the low byte of each entry), then checkExitKey.  No music poll.
void presentIndexed(const PixelRGB* buffer);
// A frame the show passes without a picture, while it catches up with the moment it starts at: the
// frame's step of the clock (vgaFramePassed), checkExitKey, and pollMusicPosition when it stands for a
// presentFrame.
void passFrame(bool pollsMusic);
// Samples the keyboard once: scan code 1 (Escape) or 27 ("]") ends the program through fatalExit.
void checkExitKey();

// ---------------------------------------------------------------------------------------------------
// Shade palettes and flashes
//
// Each phase shows its 16 shades as a ramp from black towards a tint, written into the DAC registers
// that the attribute colours select.  Filling the palette changes nothing on screen; only the two
// uploads write the DAC.  The phases from order 8 on call updateFlash first in every frame: on the
// beat the screen turns white and fades back to the plain palette within 315 demoTime units.
// ---------------------------------------------------------------------------------------------------

// One shade: three 6-bit DAC levels 0..63.
struct ShadeColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
using ShadePalette = std::array<ShadeColour, 16>;

// The DAC register that attribute colour k selects: what the BIOS set-up of mode 3 leaves in the
// attribute controller, which the program never reprograms.
inline constexpr std::array<uint8_t, 16> dacIndexMap = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// A channel's level for shade k is min(63, trunc(f(k))), with f one of three forms; the product or
// quotient is formed in extended precision and cut toward zero.
enum class ShadeRuleForm : uint8_t {
    squareTimes,  // k * k * c
    squareOver,   // k * k / c
    times,        // k * c
};
struct ShadeRule {
    ShadeRuleForm form;
    Extended c;
};

// Rising: shade k takes f(k).  Falling: shade k takes f(15 - k), the ramp reversed (shade 0 brightest).
enum class ShadeOrder : uint8_t { rising, falling };

struct PaletteRules {
    ShadeRule red;
    ShadeRule green;
    ShadeRule blue;
    ShadeOrder order;
};

// The palettes of the schedule.
inline constexpr PaletteRules paletteP0 = {  // start-up, uploaded once after the display switch
    {ShadeRuleForm::squareTimes, Extended{0.5}}, {ShadeRuleForm::squareTimes, Extended{0.25}}, {ShadeRuleForm::squareTimes, Extended{0.125}},
    ShadeOrder::rising};
inline constexpr PaletteRules paletteP1 = {  // the four titles, orders 0 to 7
    {ShadeRuleForm::squareOver, Extended{7.5}}, {ShadeRuleForm::squareTimes, Extended{0.5}}, {ShadeRuleForm::squareOver, Extended{1.5}},
    ShadeOrder::rising};
inline constexpr PaletteRules paletteP2 = {  // filled when the first title ends, uploaded at order 8
    {ShadeRuleForm::squareTimes, Extended{0.125}}, {ShadeRuleForm::squareTimes, Extended{0.25}}, {ShadeRuleForm::squareOver, Extended{1.5}},
    ShadeOrder::rising};
inline constexpr PaletteRules paletteP3 = {  // orders 10 and 11
    {ShadeRuleForm::squareTimes, Extended{0.125}}, {ShadeRuleForm::squareTimes, Extended{0.5}}, {ShadeRuleForm::squareTimes, Extended{0.25}},
    ShadeOrder::rising};
inline constexpr PaletteRules paletteP4 = {  // orders 12 and 13, and from order 16 on
    {ShadeRuleForm::times, Extended{3.0}}, {ShadeRuleForm::times, Extended{4.5}}, {ShadeRuleForm::times, Extended{6.0}}, ShadeOrder::rising};
inline constexpr PaletteRules paletteP5 = {  // orders 14 and 15
    {ShadeRuleForm::squareTimes, Extended{0.5}}, {ShadeRuleForm::squareTimes, Extended{0.25}}, {ShadeRuleForm::squareOver, Extended{6.0}},
    ShadeOrder::rising};
inline constexpr PaletteRules paletteP5r = {  // P5 reversed, while musicOrder is above 14
    {ShadeRuleForm::squareTimes, Extended{0.5}}, {ShadeRuleForm::squareTimes, Extended{0.25}}, {ShadeRuleForm::squareOver, Extended{6.0}},
    ShadeOrder::falling};

// The reset rows of the beat flash.
enum class FlashReset : uint8_t {
    halfPattern,  // musicRow & 31 == 0: rows 0 and 32 (orders 8 to 11)
    patternEdge,  // musicRow mod 63 == 0: rows 0 and 63, so one long flash across each order boundary
};

struct PaletteState {
    ShadePalette shadePalette;  // what the uploads send; the schedule fills it
    int32_t musicFlashStart;    // demoTime of the last flash reset, shared by every flashing phase
    uint8_t flashBrightness;    // 0..63: the brightening of the current frame
};
extern PaletteState paletteState;

// Writes ShadePalette only: each channel of shade k is min(63, trunc(rule(k))), or rule(15 - k) when
// falling.
void fillShadePalette(ShadeRule red, ShadeRule green, ShadeRule blue, ShadeOrder order = ShadeOrder::rising);
void fillShadePalette(const PaletteRules& palette);
// For k = 0..15: DacIndexMap[k] to port 3C8h, then red, green, blue of shade k to port 3C9h.
void uploadPalette();
// Like uploadPalette, but each level written is min(63, level + amount), without wrap-around.
// ShadePalette is unchanged.
void uploadPaletteBrightened(uint8_t amount);
// musicFlashStart := demoTime.  Called once, on entry to the first flashing phase, so that its first
// frames flash as a frame on a reset row would even when the phase begins between reset rows.
void startFlashes();
// The first step of every frame of a flashing phase: on a reset row musicFlashStart := demoTime; then
// flashBrightness := 63 - (demoTime - musicFlashStart) / 5 (truncated; 0 once negative), demoTime read
// again; then uploadPaletteBrightened (flashBrightness).
void updateFlash(FlashReset reset);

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

// Red, green and blue of p each looked up in the 256-byte table row; the top byte becomes 0.
inline PixelRGB mapChannels(PixelRGB p, const uint8_t* row)
{
    return static_cast<PixelRGB>(row[p >> 16 & 255]) << 16 | static_cast<PixelRGB>(row[p >> 8 & 255]) << 8 |
           row[p & 255];
}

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
