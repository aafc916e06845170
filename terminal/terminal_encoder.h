// terminal_encoder.h — turns the 160 x 100 picture into terminal output.
//
// Two vertically adjacent pixels share one terminal cell, drawn as U+2580 (upper half block), U+2584
// (lower half block), U+2588 (full block) or a space, whichever reuses the colours already in force
// (or, for a terminal that draws the blocks from its font, a space or U+2584 only).
// Only cells whose look changed since the last frame are sent, the cursor takes the shortest way to the
// next one, colour codes equal to the ones in force are dropped, and the frame is wrapped in
// synchronized-update mode (DEC 2026) so that it appears at once.  Everything outside the picture is
// black, as the monitor's screen was.
//
// In palette mode the terminal's 16 indexed colours stand for the VGA's 16 attribute colours: they are
// set with OSC 4 from the DAC when they change, and the cells name colour numbers, so a palette upload
// (a beat flash) costs one OSC 4 sequence and no cell at all.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class ColourMode {
    palette,     // SGR 30-37, 90-97 / 40-47, 100-107 over the 16 colours set with OSC 4
    trueColour,  // ESC[38;2;r;g;bm
    indexed256,  // ESC[38;5;nm, the 6x6x6 cube and the grey ramp (never the 16 user colours)
};

// The glyphs a cell may be drawn with.  A terminal that draws the block elements itself (kitty, VTE,
// tmux for its clients) fills the cell exactly with any of them.  xterm takes them from its font, whose
// glyphs may stop short of the cell's edges by a fraction of a pixel, so that the background in force
// shows as a thin line between the cells of a full block; only a space is always exact.  There a cell
// of one colour is a space, one of two the lower half block: with DejaVu Sans Mono the lower half's
// bottom edge is the one that meets the cell's at most sizes.
enum class CellGlyphs {
    any,                // fewest colour changes
    spaceAndLowerHalf,  // no glyph edge where the picture is of one colour
};

struct TerminalLayout {
    int columns;        // terminal size
    int rows;
    int pictureWidth;   // picture size in pixels after scaling down to fit (160 x 100 at most)
    int pictureHeight;  // always even: two pixels a terminal row
    int left;           // first terminal column and row of the picture, 0-based
    int top;
    bool tooSmall;      // no picture fits: a message is shown instead
};

// Where the picture goes in a terminal of the given size: full size when it fits, otherwise scaled down
// with square pixels, centred.
TerminalLayout terminalLayoutFor(int columns, int rows);

// A frame as the VGA shows it: the colour number of every pixel of the 160 x 100 picture, and the 16
// colours on screen.
inline constexpr int screenFrameWidth = 160;
inline constexpr int screenFrameHeight = 100;
struct ScreenFrame {
    std::array<uint8_t, screenFrameWidth * screenFrameHeight> colourNumbers;  // 0..15
    std::array<uint32_t, 16> colours;                                 // 0x00RRGGBB
};

struct TerminalEncoder {
    TerminalLayout layout;
    ColourMode mode;
    CellGlyphs glyphs;
    std::vector<int> sourceColumn;    // per terminal column of the picture: its pixel column
    std::vector<uint64_t> shown;      // per picture cell: the (upper, lower) terminal colours on screen
    std::array<int64_t, 16> palette;  // palette mode: the terminal's 16 colours as last set, -1 unknown
    bool repaint;                     // the next frame clears the screen and sends every cell
    int64_t foreground;               // terminal colours in force, -1 unknown
    int64_t background;
    int row;                          // the cursor, 0-based; column -1 when unknown (or wrap pending)
    int column;
    std::string out;                  // the bytes of the last frame
};

// A new layout or mode, or a terminal that forgot its state: the next frame is a full repaint.
void terminalEncoderReset(TerminalEncoder& encoder, const TerminalLayout& layout, ColourMode mode,
                          CellGlyphs glyphs = CellGlyphs::any);

// The bytes that bring the terminal from the last frame to this one (empty when nothing changed).
const std::string& terminalEncodeFrame(TerminalEncoder& encoder, const ScreenFrame& frame);

// The 256-colour palette entry nearest to a colour (0x00RRGGBB), from the cube and the grey ramp.
uint8_t nearest256(uint32_t rgb);
