// terminal_encoder.cpp — the picture as terminal output, sending only what changed.
#include "terminal/terminal_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int minimumPictureHeight = 20;  // 32 x 20 pixels: below that nothing is recognisable
constexpr uint64_t unknownCell = ~0ull;
constexpr std::string_view upperHalf = "\xE2\x96\x80";
constexpr std::string_view lowerHalf = "\xE2\x96\x84";
constexpr std::string_view fullBlock = "\xE2\x96\x88";
constexpr std::string_view tooSmallMessage = "kradulf6: terminal too small (needs 32 x 10, best 160 x 50)";

// Terminal colours: an RGB value in true-colour mode, a 256-colour index otherwise (in palette mode
// 0..15 are the colours set from the DAC).  Index 16 is the cube's black, which no OSC 4 of ours
// touches, so the surround stays black whatever the 16 colours are.
constexpr int64_t cubeBlack = 16;
constexpr int64_t messageGrey = 250;

int64_t surroundColour(ColourMode mode)
{
    return mode == ColourMode::trueColour ? 0x000000 : cubeBlack;
}

uint64_t cellOf(int64_t upper, int64_t lower)
{
    return static_cast<uint64_t>(upper) << 32 | static_cast<uint64_t>(lower);
}

int digits(int n)
{
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
}

// Bytes of ESC [ n <final>, whose parameter may be left out when it is 1.
int csiCost(int n)
{
    return n == 1 ? 3 : 3 + digits(n);
}

void appendNumber(std::string& out, int value)
{
    char text[12];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

void appendCsi(std::string& out, int n, char final)
{
    out += "\x1b[";
    if (n != 1) {
        appendNumber(out, n);
    }
    out += final;
}

void appendHex2(std::string& out, uint32_t v)
{
    constexpr char hex[] = "0123456789abcdef";
    out += hex[v >> 4 & 15];
    out += hex[v & 15];
}

// "38;2;r;g;b", "48;5;n", "31", "104": the body of one colour selection.
void appendColour(std::string& out, ColourMode mode, bool foreground, int64_t colour)
{
    const int c = static_cast<int>(colour);
    if (mode == ColourMode::trueColour) {
        out += foreground ? "38;2;" : "48;2;";
        appendNumber(out, c >> 16 & 255);
        out += ';';
        appendNumber(out, c >> 8 & 255);
        out += ';';
        appendNumber(out, c & 255);
    } else if (mode == ColourMode::palette && c < 16) {
        appendNumber(out, (foreground ? 30 : 40) + (c < 8 ? c : 60 + c - 8));
    } else {
        out += foreground ? "38;5;" : "48;5;";
        appendNumber(out, c);
    }
}

// One SGR for whichever of the two colours differs from the one in force (-1: leave it).
void setColours(TerminalEncoder& e, int64_t foreground, int64_t background)
{
    const bool fg = foreground >= 0 && foreground != e.foreground;
    const bool bg = background >= 0 && background != e.background;
    if (!fg && !bg) {
        return;
    }
    e.out += "\x1b[";
    if (fg) {
        appendColour(e.out, e.mode, true, foreground);
        e.foreground = foreground;
    }
    if (bg) {
        if (fg) {
            e.out += ';';
        }
        appendColour(e.out, e.mode, false, background);
        e.background = background;
    }
    e.out += 'm';
}

// The cursor moves one column on; past the last column the terminal has a wrap pending, where only an
// absolute column (or a carriage return) means the same thing to every terminal.
void advance(TerminalEncoder& e)
{
    if (e.column >= 0) {
        e.column = e.column + 1 < e.layout.columns ? e.column + 1 : -1;
    }
}

// Draws a cell with the glyph that needs the fewest colour changes: a space shows the background, the
// full block the foreground, the half blocks one of each.
void drawCell(TerminalEncoder& e, int64_t upper, int64_t lower)
{
    const int64_t fg = e.foreground;
    const int64_t bg = e.background;
    std::string_view glyph = upperHalf;
    if (e.glyphs == CellGlyphs::spaceAndLowerHalf) {
        if (upper == lower) {
            setColours(e, -1, upper);
            glyph = " ";
        } else {
            setColours(e, lower, upper);
            glyph = lowerHalf;
        }
    } else if (upper == lower) {
        if (upper == fg) {
            glyph = fullBlock;
        } else {
            setColours(e, -1, upper);
            glyph = " ";
        }
    } else if (upper == fg || lower == bg) {
        setColours(e, upper, lower);
    } else if (lower == fg || upper == bg) {
        setColours(e, lower, upper);
        glyph = lowerHalf;
    } else {
        setColours(e, upper, lower);
    }
    e.out += glyph;
    advance(e);
}

// Bytes that draw a cell again with the colours in force, or 0 when it needs a colour change.
int redrawCost(const TerminalEncoder& e, uint64_t cell)
{
    const auto upper = static_cast<int64_t>(cell >> 32);
    const auto lower = static_cast<int64_t>(cell & 0xFFFFFFFFu);
    const bool any = e.glyphs == CellGlyphs::any;
    if (upper == lower) {
        return upper == e.background ? 1 : upper == e.foreground && any ? 3 : 0;
    }
    const bool asUpper = upper == e.foreground && lower == e.background && any;
    const bool asLower = lower == e.foreground && upper == e.background;
    return asUpper || asLower ? 3 : 0;
}

// Bytes to reach column `to` on the cursor's row from column `from` (-1: unknown).
int horizontalCost(int from, int to, char& how)
{
    if (from == to) {
        how = 0;
        return 0;
    }
    int best = csiCost(to + 1);  // CHA
    how = 'G';
    if (const int cr = 1 + (to > 0 ? csiCost(to) : 0); cr < best) {
        best = cr;
        how = '\r';
    }
    if (from >= 0) {
        const int relative = csiCost(std::abs(to - from));
        if (relative <= best) {
            best = relative;
            how = to > from ? 'C' : 'D';
        }
    }
    return best;
}

void appendHorizontal(std::string& out, int from, int to, char how)
{
    switch (how) {
    case 'G': appendCsi(out, to + 1, 'G'); break;
    case '\r':
        out += '\r';
        if (to > 0) {
            appendCsi(out, to, 'C');
        }
        break;
    case 'C': appendCsi(out, to - from, 'C'); break;
    case 'D': appendCsi(out, from - to, 'D'); break;
    default: break;
    }
}

// The shortest of: an absolute move; a vertical move (up, down, to a row, or a new line) followed by a
// horizontal one (relative, to a column, or a carriage return and a move right).
void moveTo(TerminalEncoder& e, int row, int column)
{
    if (e.row == row && e.column == column) {
        return;
    }
    int best = column == 0 ? (row == 0 ? 3 : 3 + digits(row + 1)) : 4 + digits(row + 1) + digits(column + 1);
    enum class Vertical { absolute, none, down, up, toRow, newLine } vertical = Vertical::absolute;
    char how = 0;
    if (e.row >= 0) {
        struct Option {
            Vertical kind;
            int cost;
            int columnAfter;
        };
        // A vertical move from a pending wrap leaves the column to the terminal: count it unknown.
        const Option options[] = {
            {Vertical::none, e.row == row ? 0 : -1, e.column},
            {Vertical::down, row > e.row ? csiCost(row - e.row) : -1, e.column},
            {Vertical::up, row < e.row ? csiCost(e.row - row) : -1, e.column},
            {Vertical::toRow, row != e.row ? csiCost(row + 1) : -1, e.column},
            {Vertical::newLine, row == e.row + 1 ? 2 : -1, 0},
        };
        for (const Option& o : options) {
            if (o.cost < 0) {
                continue;
            }
            char h = 0;
            const int cost = o.cost + horizontalCost(o.columnAfter, column, h);
            if (cost < best) {
                best = cost;
                vertical = o.kind;
                how = h;
            }
        }
    }
    int from = e.column;
    switch (vertical) {
    case Vertical::absolute:
        e.out += "\x1b[";
        if (row > 0 || column > 0) {
            appendNumber(e.out, row + 1);
        }
        if (column > 0) {
            e.out += ';';
            appendNumber(e.out, column + 1);
        }
        e.out += 'H';
        break;
    case Vertical::none: break;
    case Vertical::down: appendCsi(e.out, row - e.row, 'B'); break;
    case Vertical::up: appendCsi(e.out, e.row - row, 'A'); break;
    case Vertical::toRow: appendCsi(e.out, row + 1, 'd'); break;
    case Vertical::newLine:
        e.out += "\r\n";
        from = 0;
        break;
    }
    if (vertical != Vertical::absolute) {
        appendHorizontal(e.out, from, column, how);
    }
    e.row = row;
    e.column = column;
}

// The surround drawn as black spaces, not only erased: erasing with a background is not kept by every
// terminal (tmux keeps erased cells without it), a written cell is.
void appendSurround(TerminalEncoder& e)
{
    const TerminalLayout& l = e.layout;
    const int pictureRows = l.tooSmall ? 0 : l.pictureHeight / 2;
    for (int row = 0; row < l.rows; ++row) {
        const bool besidePicture = row >= l.top && row < l.top + pictureRows;
        const int gapStart = besidePicture ? l.left : l.columns;
        const int gapEnd = besidePicture ? l.left + l.pictureWidth : l.columns;
        for (const auto& [start, end] : {std::pair{0, gapStart}, std::pair{gapEnd, l.columns}}) {
            if (start < end) {
                moveTo(e, row, start);
                e.out.append(static_cast<size_t>(end - start), ' ');
                e.column = end < l.columns ? end : -1;
            }
        }
    }
}

void appendTooSmall(TerminalEncoder& e)
{
    const TerminalLayout& l = e.layout;
    const auto length = static_cast<int>(std::min<size_t>(tooSmallMessage.size(), static_cast<size_t>(l.columns)));
    moveTo(e, std::max(0, l.rows / 2), std::max(0, (l.columns - length) / 2));
    setColours(e, messageGrey, -1);
    e.out.append(tooSmallMessage.substr(0, static_cast<size_t>(length)));
    e.row = e.column = -1;
}

// Palette mode: one OSC 4 for every entry of the 16 that is not yet what the DAC shows.
void appendPalette(TerminalEncoder& e, const std::array<uint32_t, 16>& colours)
{
    const size_t start = e.out.size();
    for (size_t k = 0; k < 16; ++k) {
        if (e.palette[k] == colours[k]) {
            continue;
        }
        e.palette[k] = colours[k];
        e.out += e.out.size() == start ? "\x1b]4;" : ";";
        appendNumber(e.out, static_cast<int>(k));
        e.out += ";rgb:";
        appendHex2(e.out, colours[k] >> 16 & 255);
        e.out += '/';
        appendHex2(e.out, colours[k] >> 8 & 255);
        e.out += '/';
        appendHex2(e.out, colours[k] & 255);
    }
    if (e.out.size() != start) {
        e.out += "\x1b\\";
    }
}

void appendCells(TerminalEncoder& e, const ScreenFrame& frame)
{
    const TerminalLayout& l = e.layout;
    std::array<int64_t, 16> colour{};
    for (size_t k = 0; k < 16; ++k) {
        switch (e.mode) {
        case ColourMode::palette: colour[k] = static_cast<int64_t>(k); break;
        case ColourMode::trueColour: colour[k] = frame.colours[k]; break;
        case ColourMode::indexed256: colour[k] = nearest256(frame.colours[k]); break;
        }
    }
    const int cellRows = l.pictureHeight / 2;
    for (int r = 0; r < cellRows; ++r) {
        // Nearest-pixel sampling; at full size this is the identity.
        const uint8_t* upperLine = &frame.colourNumbers[static_cast<size_t>(2 * r * screenFrameHeight / l.pictureHeight * screenFrameWidth)];
        const uint8_t* lowerLine = &frame.colourNumbers[static_cast<size_t>((2 * r + 1) * screenFrameHeight / l.pictureHeight * screenFrameWidth)];
        uint64_t* shown = &e.shown[static_cast<size_t>(r * l.pictureWidth)];
        const int row = l.top + r;
        for (int c = 0; c < l.pictureWidth; ++c) {
            const int x = e.sourceColumn[static_cast<size_t>(c)];
            const int64_t upper = colour[upperLine[x] & 15];
            const int64_t lower = colour[lowerLine[x] & 15];
            const uint64_t cell = cellOf(upper, lower);
            if (shown[c] == cell) {
                continue;
            }
            // A short gap on this row: drawing its unchanged cells again may be cheaper than moving.
            const int gapStart = e.column - l.left;
            if (e.row == row && gapStart >= 0 && gapStart < c) {
                char how = 0;
                const int moveCost = horizontalCost(e.column, l.left + c, how);
                int redraw = 0;
                for (int g = gapStart; g < c && redraw <= moveCost; ++g) {
                    const int cost = redrawCost(e, shown[g]);
                    redraw = cost == 0 ? moveCost + 1 : redraw + cost;
                }
                if (redraw <= moveCost) {
                    for (int g = gapStart; g < c; ++g) {
                        drawCell(e, static_cast<int64_t>(shown[g] >> 32), static_cast<int64_t>(shown[g] & 0xFFFFFFFFu));
                    }
                }
            }
            moveTo(e, row, l.left + c);
            drawCell(e, upper, lower);
            shown[c] = cell;
        }
    }
}

}  // namespace

TerminalLayout terminalLayoutFor(int columns, int rows)
{
    TerminalLayout l{};
    l.columns = std::max(columns, 0);
    l.rows = std::max(rows, 0);
    // Square pixels: the height is limited by the rows (two pixels each) and by the width (8 : 5).
    const int height = std::min({screenFrameHeight, 2 * l.rows, l.columns * screenFrameHeight / screenFrameWidth}) & ~1;
    l.tooSmall = height < minimumPictureHeight;
    if (!l.tooSmall) {
        l.pictureHeight = height;
        l.pictureWidth = height * screenFrameWidth / screenFrameHeight;
        l.left = (l.columns - l.pictureWidth) / 2;
        l.top = (l.rows - l.pictureHeight / 2) / 2;
    }
    return l;
}

void terminalEncoderReset(TerminalEncoder& encoder, const TerminalLayout& layout, ColourMode mode, CellGlyphs glyphs)
{
    encoder.layout = layout;
    encoder.mode = mode;
    encoder.glyphs = glyphs;
    encoder.sourceColumn.resize(layout.tooSmall ? 0 : static_cast<size_t>(layout.pictureWidth));
    for (size_t c = 0; c < encoder.sourceColumn.size(); ++c) {
        encoder.sourceColumn[c] = static_cast<int>(c) * screenFrameWidth / layout.pictureWidth;
    }
    encoder.shown.assign(layout.tooSmall ? 0 : static_cast<size_t>(layout.pictureWidth * layout.pictureHeight / 2),
                         unknownCell);
    encoder.palette.fill(-1);
    encoder.repaint = true;
    encoder.foreground = encoder.background = -1;
    encoder.row = encoder.column = -1;
}

const std::string& terminalEncodeFrame(TerminalEncoder& e, const ScreenFrame& frame)
{
    e.out.clear();
    if (e.repaint) {
        // Erasing takes the background in force: the whole screen is black at once; then the surround
        // is written black and every cell of the picture is drawn.
        const int64_t black = surroundColour(e.mode);
        e.out += "\x1b[0;";
        appendColour(e.out, e.mode, false, black);
        e.out += "m\x1b[2J";
        e.foreground = -1;
        e.background = black;
        appendSurround(e);
        if (e.layout.tooSmall) {
            appendTooSmall(e);
        }
        e.repaint = false;
    }
    if (!e.layout.tooSmall) {
        if (e.mode == ColourMode::palette) {
            appendPalette(e, frame.colours);
        }
        appendCells(e, frame);
    }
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
            if (std::abs(levels[static_cast<size_t>(i)] - v) < std::abs(levels[static_cast<size_t>(best)] - v)) {
                best = i;
            }
        }
        return best;
    };
    const int cr = cubeIndex(r), cg = cubeIndex(g), cb = cubeIndex(b);
    const auto distance = [r, g, b](int rr, int gg, int bb) {
        return (rr - r) * (rr - r) + (gg - g) * (gg - g) + (bb - b) * (bb - b);
    };
    const int cubeDistance = distance(levels[static_cast<size_t>(cr)], levels[static_cast<size_t>(cg)],
                                      levels[static_cast<size_t>(cb)]);
    const int grey = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
    const int greyLevel = 8 + 10 * grey;
    if (distance(greyLevel, greyLevel, greyLevel) < cubeDistance) {
        return static_cast<uint8_t>(232 + grey);
    }
    return static_cast<uint8_t>(16 + 36 * cr + 6 * cg + cb);
}
