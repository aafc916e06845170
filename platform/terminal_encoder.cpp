// terminal_encoder.cpp — the picture as terminal output, sending only what changed.
#include "platform/terminal_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace {

// Turns pictures into escape sequences and text by comparing each cell with what the encoder last
// sent there. terminalLayoutFor works out where the picture goes, terminalEncoderReset stores that
// layout and forgets what the terminal shows, and terminalEncodeFrame then appends moves, colours
// and characters to the encoder's own buffer. A reset must come before the first frame and after
// each change of size, because the per-cell memory is sized from the layout.
constexpr int minimumPictureHeight = 20;  // 32 x 20 pixels: below that nothing is recognisable
// Pixels are 0x00RRGGBB, so two packed together never have all bits set: no real cell equals this
// value and every cell compares as changed.
constexpr uint64_t unknownCell = ~0ull;
constexpr std::string_view upperHalfBlock = "\xE2\x96\x80";
constexpr std::string_view tooSmallMessage = "kradulf6: terminal too small (needs 32 x 10, best 160 x 50)";

void appendNumber(std::string& out, int value)
{
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Takes 0-based positions; the terminal counts from 1, so row 0, column 0 becomes ESC[1;1H.
void appendMove(std::string& out, int row, int column)
{
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

// "38;2;r;g;b" / "48;5;n": the body of one colour selection.
void appendColour(std::string& out, ColourMode mode, bool foreground, uint32_t rgb)
{
    out += foreground ? "38;" : "48;";
    if (mode == ColourMode::trueColour) {
        out += "2;";
        appendNumber(out, static_cast<int>(rgb >> 16 & 255));
        out += ';';
        appendNumber(out, static_cast<int>(rgb >> 8 & 255));
        out += ';';
        appendNumber(out, static_cast<int>(rgb & 255));
    } else {
        out += "5;";
        appendNumber(out, nearest256(rgb));
    }
}

// A negative foreground means the next character does not show one: the colour in force stays and
// remains recorded for later cells. The background must be a real colour.
void setColours(TerminalEncoder& e, int64_t foreground, int64_t background)
{
    const bool fg = foreground >= 0 && foreground != e.foreground;
    const bool bg = background != e.background;
    if (!fg && !bg) {
        return;
    }
    e.out += "\x1b[";
    if (fg) {
        appendColour(e.out, e.mode, true, static_cast<uint32_t>(foreground));
        e.foreground = foreground;
    }
    if (bg) {
        if (fg) {
            e.out += ';';
        }
        appendColour(e.out, e.mode, false, static_cast<uint32_t>(background));
        e.background = background;
    }
    e.out += 'm';
}

void appendTooSmall(TerminalEncoder& e)
{
    const TerminalLayout& l = e.layout;
    // Cut to the width so that the message cannot wrap; at 80 columns its 59 characters start at
    // column 10.
    const auto length = static_cast<int>(std::min<size_t>(tooSmallMessage.size(), static_cast<size_t>(l.columns)));
    appendMove(e.out, std::max(0, l.rows / 2), std::max(0, (l.columns - length) / 2));
    e.out.append(tooSmallMessage.substr(0, static_cast<size_t>(length)));
}

}  // namespace

TerminalLayout terminalLayoutFor(int columns, int rows)
{
    TerminalLayout l{};
    l.columns = std::max(columns, 0);
    l.rows = std::max(rows, 0);
    // Square pixels: the height is limited by the rows (two pixels each) and by the width (8 : 5).
    const int height = std::min({pictureHeight, 2 * l.rows, l.columns * pictureHeight / pictureWidth}) & ~1;
    // When it is too small, the picture's size and position stay zero from the initialisation.
    l.tooSmall = height < minimumPictureHeight;
    if (!l.tooSmall) {
        l.pictureHeight = height;
        // An 80 x 24 terminal gives height min(100, 48, 50) = 48 and width 48 * 160 / 100 = 76, so
        // left is 2 and top is 0.
        l.pictureWidth = height * pictureWidth / pictureHeight;
        l.left = (l.columns - l.pictureWidth) / 2;
        l.top = (l.rows - l.pictureHeight / 2) / 2;
    }
    return l;
}

void terminalEncoderReset(TerminalEncoder& encoder, const TerminalLayout& layout, ColourMode mode)
{
    encoder.layout = layout;
    encoder.mode = mode;
    encoder.shown.assign(layout.tooSmall ? 0 : static_cast<size_t>(layout.pictureWidth * layout.pictureHeight / 2),
                         unknownCell);
    encoder.repaint = true;
    encoder.foreground = -1;
    encoder.background = -1;
}

const std::string& terminalEncodeFrame(TerminalEncoder& e, const Picture& picture)
{
    e.out.clear();
    const TerminalLayout& l = e.layout;
    if (e.repaint) {
        // Attributes are reset before the clear, since many terminals erase with the background
        // colour in force. The reset also makes the recorded colours void.
        e.out += "\x1b[0m\x1b[2J";
        e.foreground = e.background = -1;
        if (l.tooSmall) {
            // Written only on a repaint; later frames are empty until the next reset.
            appendTooSmall(e);
        }
    }
    if (!l.tooSmall) {
        const int cellRows = l.pictureHeight / 2;
        for (int r = 0; r < cellRows; ++r) {
            // Nearest-pixel sampling; at full size this is the identity.
            const int upperY = 2 * r * pictureHeight / l.pictureHeight;
            const int lowerY = (2 * r + 1) * pictureHeight / l.pictureHeight;
            int cursor = -1;  // column of the cursor on this row, -1 when it is elsewhere
            for (int c = 0; c < l.pictureWidth; ++c) {
                const int x = c * pictureWidth / l.pictureWidth;
                const uint32_t upper = picture[static_cast<size_t>(upperY * pictureWidth + x)];
                const uint32_t lower = picture[static_cast<size_t>(lowerY * pictureWidth + x)];
                const uint64_t cell = static_cast<uint64_t>(upper) << 32 | lower;
                uint64_t& shown = e.shown[static_cast<size_t>(r * l.pictureWidth + c)];
                if (shown == cell) {
                    continue;
                }
                // Recorded when encoded, not when written: if the caller drops a frame, it takes a
                // reset to bring this record and the screen back into step.
                shown = cell;
                const int gap = c - cursor;
                // After a cell at column 10 the cursor stands at 11, so a change at 13 needs only
                // ESC[2C. Longer gaps and the first change on a row get an absolute move.
                if (cursor >= 0 && gap > 0 && gap <= 4) {
                    e.out += "\x1b[";
                    appendNumber(e.out, gap);
                    e.out += 'C';
                } else if (cursor != c) {
                    appendMove(e.out, l.top + r, l.left + c);
                }
                if (upper == lower) {
                    // A space shows no foreground, so none is sent.
                    setColours(e, -1, lower);
                    e.out += ' ';
                } else {
                    setColours(e, upper, lower);
                    e.out += upperHalfBlock;
                }
                cursor = c + 1;
            }
        }
    }
    e.repaint = false;
    if (!e.out.empty()) {
        e.out.insert(0, "\x1b[?2026h");
        e.out += "\x1b[?2026l";
    }
    return e.out;
}

uint8_t nearest256(uint32_t rgb)
{
    const int r = static_cast<int>(rgb >> 16 & 255);
    const int g = static_cast<int>(rgb >> 8 & 255);
    const int b = static_cast<int>(rgb & 255);
    constexpr std::array<int, 6> levels = {0, 95, 135, 175, 215, 255};
    const auto cubeIndex = [&levels](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i) {
            // The strict comparison gives a tie to the lower level: 115 becomes 95, not 135.
            if (std::abs(levels[static_cast<size_t>(i)] - v) < std::abs(levels[static_cast<size_t>(best)] - v)) {
                best = i;
            }
        }
        return best;
    };
    // Squared distance is a sum over the channels, so the nearest level of each gives the nearest
    // cube colour.
    const int cr = cubeIndex(r), cg = cubeIndex(g), cb = cubeIndex(b);
    const auto distance = [r, g, b](int rr, int gg, int bb) {
        return (rr - r) * (rr - r) + (gg - g) * (gg - g) + (bb - b) * (bb - b);
    };
    const int cubeDistance = distance(levels[static_cast<size_t>(cr)], levels[static_cast<size_t>(cg)],
                                      levels[static_cast<size_t>(cb)]);
    // Adding 5 rounds to the nearest step of 10. For 0x646464 the average 100 gives step 9, level
    // 98, at distance 12 against 75 for the cube's 95, so entry 241 is returned.
    const int grey = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
    const int greyLevel = 8 + 10 * grey;
    if (distance(greyLevel, greyLevel, greyLevel) < cubeDistance) {
        return static_cast<uint8_t>(232 + grey);
    }
    // A tie with the grey ramp stays with the cube. Results start at 16 because users can commonly
    // recolour the first 16 entries.
    return static_cast<uint8_t>(16 + 36 * cr + 6 * cg + cb);
}
