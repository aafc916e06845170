// Any terminal size, colour mode, set of glyphs and sequence of pictures through the terminal encoder.
// Input: columns and rows (16 bits each), the mode and the glyphs (one byte, mode + 3 x glyphs), then
// frames of 16 colours and 16000 colour numbers; a short last frame keeps the rest of the one before it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "terminal/terminal_encoder.h"

namespace {
TerminalEncoder encoder;
ScreenFrame frame;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) {
        return 0;
    }
    // Up to 1023 x 511: as large as terminals get, and more.
    const int columns = (data[0] | data[1] << 8) & 1023;
    const int rows = (data[2] | data[3] << 8) & 511;
    const auto mode = static_cast<ColourMode>(data[4] % 3);
    const auto glyphs = static_cast<CellGlyphs>(data[4] / 3 % 2);
    data += 5;
    size -= 5;
    const TerminalLayout layout = terminalLayoutFor(columns, rows);
    if (!layout.tooSmall && (layout.left < 0 || layout.top < 0 || layout.left + layout.pictureWidth > columns ||
                             layout.top + layout.pictureHeight / 2 > rows)) {
        std::abort();  // the picture lies inside the terminal
    }
    terminalEncoderReset(encoder, layout, mode, glyphs);
    frame.colourNumbers.fill(0);
    frame.colours.fill(0);
    constexpr size_t frameBytes = 16 * 3 + sizeof frame.colourNumbers;
    do {
        const size_t take = size < frameBytes ? size : frameBytes;
        for (size_t i = 0; i < take; ++i) {
            if (i < 48) {
                uint32_t& c = frame.colours[i / 3];
                c = (c & ~(0xFFu << (8 * (i % 3)))) | uint32_t{data[i]} << (8 * (i % 3));
            } else {
                frame.colourNumbers[i - 48] = data[i] & 15;
            }
        }
        terminalEncodeFrame(encoder, frame);
        data += take;
        size -= take;
    } while (size > 0);
    return 0;
}
