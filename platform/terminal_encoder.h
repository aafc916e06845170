// terminal_encoder.h — turns the 160 x 100 picture into terminal output.
//
// Two vertically adjacent pixels share one terminal cell: U+2580 (upper half block) with the foreground
// the upper pixel and the background the lower one, or a space in the background colour where both are
// equal.  Only cells that changed since the last frame are sent, runs of unchanged cells are skipped with
// a cursor move, colour codes equal to the ones in force are dropped, and the frame is wrapped in
// synchronized-update mode (DEC 2026) so that it appears at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

enum class ColourMode {
    trueColour,  // ESC[38;2;r;g;bm
    palette256,  // ESC[38;5;nm, the 6x6x6 cube and the grey ramp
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

using Picture = std::array<uint32_t, pictureWidth * pictureHeight>;

struct TerminalEncoder {
    TerminalLayout layout;
    ColourMode mode;
    std::vector<uint64_t> shown;  // per picture cell: the (upper, lower) colours last sent
    bool repaint;                 // the next frame clears the screen and sends every cell
    int64_t foreground;           // colours in force on the terminal, -1 unknown
    int64_t background;
    std::string out;              // the bytes of the last frame
};

// A new layout or mode: the next frame is a full repaint.
void terminalEncoderReset(TerminalEncoder& encoder, const TerminalLayout& layout, ColourMode mode);

// The bytes that bring the terminal from the last frame to this one (empty when nothing changed).
const std::string& terminalEncodeFrame(TerminalEncoder& encoder, const Picture& picture);

// The 256-colour palette entry nearest to a colour (0x00RRGGBB).
uint8_t nearest256(uint32_t rgb);
