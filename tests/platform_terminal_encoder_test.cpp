// The terminal encoder: layout, and output that a terminal turns back into exactly the picture.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <random>

#include "platform/terminal_encoder.h"

namespace {

// A minimal terminal: cursor moves (CUP, CUF), SGR colours (24-bit and 256), "▀" and " ", and the
// synchronized-update brackets, which must enclose every frame.
struct FakeTerminal {
    // One character cell shows two picture pixels, one above the other. -1 stands for a colour
    // that was never set; being signed and 64 bits wide, it equals no pixel value.
    struct Cell {
        int64_t upper = -1;
        int64_t lower = -1;
    };
    // Cursor, colours and cells persist from one feed to the next, as in a real terminal, so a
    // frame that sends only changes is judged together with what was already there.
    int row = 0, column = 0;
    int64_t fg = -1, bg = -1;
    std::map<std::pair<int, int>, Cell> cells;
    int clears = 0;

    // An empty field counts as 0, but an empty string gives an empty list, which lets feed tell a
    // missing parameter from a zero.
    static std::vector<int> numbers(const std::string& s)
    {
        std::vector<int> out;
        std::stringstream in(s);
        for (std::string n; std::getline(in, n, ';');) {
            out.push_back(n.empty() ? 0 : std::stoi(n));
        }
        return out;
    }

    // Applies one frame to the cells. An empty string fails the first check, so only frames that
    // send something may be passed in. A failed ASSERT leaves just this function, and the calling
    // test goes on.
    void feed(const std::string& bytes)
    {
        ASSERT_EQ(bytes.rfind("\x1b[?2026h", 0), 0u);
        ASSERT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l");
        // Each bracket is 8 bytes long, so dropping 8 at the front and 16 in total leaves the
        // frame's own output.
        const std::string body = bytes.substr(8, bytes.size() - 16);
        for (size_t i = 0; i < body.size();) {
            if (body[i] == '\x1b') {
                ASSERT_EQ(body[i + 1], '[');
                size_t end = i + 2;
                // A control sequence ends at its first byte from 0x40 to 0x7E; the digits and
                // semicolons before it lie below that range.
                while (!(body[end] >= 0x40 && body[end] <= 0x7E)) {
                    ++end;
                }
                const std::string params = body.substr(i + 2, end - i - 2);
                const std::vector<int> n = numbers(params);
                switch (body[end]) {
                // The terminal counts rows and columns from 1 and the cells from 0, so "19;82"
                // becomes row 18, column 81.
                case 'H': row = n[0] - 1; column = n[1] - 1; break;
                case 'C': column += n.empty() ? 1 : n[0]; break;
                case 'J': cells.clear(); ++clears; break;
                case 'm': sgr(n); break;
                default: FAIL() << "unexpected sequence " << params << body[end];
                }
                i = end + 1;
            } else if (body.compare(i, 3, "\xE2\x96\x80") == 0) {
                // The half block paints its upper half in the foreground and leaves the lower half
                // in the background. It is three bytes in UTF-8 but moves the cursor by one
                // column.
                cells[{row, column++}] = Cell{fg, bg};
                i += 3;
            } else {
                ASSERT_EQ(body[i], ' ');
                // A blank shows nothing but background, so both halves take it and the foreground
                // does not matter.
                cells[{row, column++}] = Cell{bg, bg};
                i += 1;
            }
        }
    }

    // One sequence may set several colours, so the loop steps over each group by its length:
    // 38;2;16;32;48 takes five numbers and makes the foreground 0x102030, while 48;5;196 takes
    // three.
    void sgr(const std::vector<int>& n)
    {
        for (size_t k = 0; k < n.size();) {
            if (n[k] == 0) {
                fg = bg = -1;
                ++k;
            } else if ((n[k] == 38 || n[k] == 48) && n[k + 1] == 2) {
                (n[k] == 38 ? fg : bg) = n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4];
                k += 5;
            } else if ((n[k] == 38 || n[k] == 48) && n[k + 1] == 5) {
                (n[k] == 38 ? fg : bg) = 1000000000 + n[k + 2];  // a palette index, kept apart from RGB
                k += 3;
            } else {
                FAIL() << "unexpected SGR " << n[k];
            }
        }
    }
};

// The same seed gives the same picture again. A small number of colours makes equal neighbours and
// equal pixels between frames common, which exercises the encoder's savings; with 2 the pixels are
// 0 or 0x0A1B2C.
Picture randomPicture(uint32_t seed, int colours)
{
    std::mt19937 random(seed);
    Picture p{};
    for (auto& pixel : p) {
        pixel = static_cast<uint32_t>(random() % static_cast<uint32_t>(colours)) * 0x0A1B2Cu & 0xFFFFFF;
    }
    return p;
}

void expectShows(const FakeTerminal& t, const TerminalLayout& l, const Picture& p)
{
    // Each cell is checked against the source pixels it samples, with divisions rounding down. In
    // a 76 x 48 picture, cell row 10, column 40 takes x = 6400 / 76 = 84, upper row 2000 / 48 = 41
    // and lower row 2100 / 48 = 43.
    for (int r = 0; r < l.pictureHeight / 2; ++r) {
        for (int c = 0; c < l.pictureWidth; ++c) {
            const int x = c * 160 / l.pictureWidth;
            const auto it = t.cells.find({l.top + r, l.left + c});
            ASSERT_NE(it, t.cells.end()) << r << "," << c;
            ASSERT_EQ(it->second.upper, p[static_cast<size_t>(2 * r * 100 / l.pictureHeight * 160 + x)]) << r << "," << c;
            ASSERT_EQ(it->second.lower, p[static_cast<size_t>((2 * r + 1) * 100 / l.pictureHeight * 160 + x)]) << r << "," << c;
        }
    }
}

TEST(TerminalLayout, FitsCentresOrRefuses)
{
    struct Case {
        int columns, rows;
        int width, height, left, top;
        bool tooSmall;
    };
    // A row holds two pixels and the shape stays 160:100. For 80 x 24 the height is 48, the width
    // 48 * 1.6 = 76 rounded down, and the left margin (80 - 76) / 2 = 2. 170 x 55 is capped at
    // full size, and 32 x 10 is the smallest that fits.
    const Case cases[] = {
        {160, 50, 160, 100, 0, 0, false},  {170, 55, 160, 100, 5, 2, false}, {80, 24, 76, 48, 2, 0, false},
        {200, 30, 96, 60, 52, 0, false},   {32, 10, 32, 20, 0, 0, false},    {31, 40, 0, 0, 0, 0, true},
        {100, 9, 0, 0, 0, 0, true},        {0, 0, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        const TerminalLayout l = terminalLayoutFor(c.columns, c.rows);
        EXPECT_EQ(l.tooSmall, c.tooSmall) << c.columns << "x" << c.rows;
        // For a refused size just the flag is compared; the zeros in the table are not checked.
        if (!c.tooSmall) {
            EXPECT_EQ(l.pictureWidth, c.width) << c.columns << "x" << c.rows;
            EXPECT_EQ(l.pictureHeight, c.height) << c.columns << "x" << c.rows;
            EXPECT_EQ(l.left, c.left) << c.columns << "x" << c.rows;
            EXPECT_EQ(l.top, c.top) << c.columns << "x" << c.rows;
        }
    }
}

TEST(TerminalEncoder, EveryFrameReproducesThePictureAtAnySize)
{
    for (const auto& [columns, rows] : {std::pair{170, 55}, std::pair{80, 24}, std::pair{160, 50}}) {
        TerminalEncoder encoder{};
        const TerminalLayout layout = terminalLayoutFor(columns, rows);
        terminalEncoderReset(encoder, layout, ColourMode::trueColour);
        // The encoder and the terminal both live through all four frames, so a changed cell that
        // the encoder left out keeps its old colours and expectShows finds it.
        FakeTerminal terminal;
        for (uint32_t frame = 0; frame < 4; ++frame) {
            const Picture p = randomPicture(frame, frame == 2 ? 2 : 16);
            terminal.feed(terminalEncodeFrame(encoder, p));
            expectShows(terminal, layout, p);
        }
        EXPECT_EQ(terminal.clears, 1) << "only the first frame clears the screen";
    }
}

TEST(TerminalEncoder, SendsOnlyWhatChanged)
{
    TerminalEncoder encoder{};
    terminalEncoderReset(encoder, terminalLayoutFor(160, 50), ColourMode::trueColour);
    Picture p = randomPicture(7, 16);
    const size_t full = terminalEncodeFrame(encoder, p).size();
    EXPECT_EQ(terminalEncodeFrame(encoder, p), "") << "an unchanged frame sends nothing";
    // At 160 x 50 each pixel is half a cell: row 37 is the lower half of cell row 18, and column
    // 81 stays as it is, hence the move to 19;82 counted from 1. The XOR flips all 24 bits, so the
    // colour surely differs.
    p[160 * 37 + 81] ^= 0x00FFFFFF;
    const std::string one = terminalEncodeFrame(encoder, p);
    EXPECT_LT(one.size(), 80u) << "one changed cell: a move, its colours and the glyph";
    EXPECT_NE(one.find("\x1b[19;82H"), std::string::npos);
    // The layout has 160 * 50 = 8000 cells, and each takes at least one byte in the first frame.
    EXPECT_GT(full, 8000u);
}

TEST(TerminalEncoder, RepeatedColoursAreNotSentAgain)
{
    TerminalEncoder encoder{};
    terminalEncoderReset(encoder, terminalLayoutFor(160, 50), ColourMode::trueColour);
    Picture p{};
    p.fill(0x102030);
    const std::string out = terminalEncodeFrame(encoder, p);
    size_t colourCodes = 0;
    // An "m" ends a colour sequence and occurs nowhere else in this output, so counting it counts
    // the sequences; resets, which end in "[0m", are left out.
    for (size_t at = 0; (at = out.find("m", at)) != std::string::npos; ++at) {
        colourCodes += out.compare(at - 2, 2, "[0") != 0;
    }
    EXPECT_EQ(colourCodes, 1u) << "one colour for a uniform picture";
}

TEST(TerminalEncoder, The256ColourModeUsesThePaletteAndItsNearestEntries)
{
    TerminalEncoder encoder{};
    terminalEncoderReset(encoder, terminalLayoutFor(160, 50), ColourMode::palette256);
    Picture p{};
    p.fill(0xFF0000);
    const std::string out = terminalEncodeFrame(encoder, p);
    // Pure red is 16 + 36 * 5 = 196 in the colour cube. The 48 makes it a background, and "8;2;"
    // would match a 24-bit colour of either kind.
    EXPECT_NE(out.find("48;5;196"), std::string::npos);
    EXPECT_EQ(out.find("8;2;"), std::string::npos);
    struct Case {
        uint32_t rgb;
        uint8_t index;
    };
    // The cube starts at 16 and the greys at 232. 0x5F87AF has cube levels 1, 2, 3, giving 16 + 36
    // + 12 + 3 = 67; 0x808080 is 128 = 8 + 10 * 12, grey 244. Black and white are expected from
    // the cube, not from the first 16 entries.
    for (const Case c : {Case{0x000000, 16}, Case{0xFFFFFF, 231}, Case{0x808080, 244}, Case{0x0000FF, 21},
                         Case{0x5F87AF, 67}, Case{0x121212, 233}}) {
        EXPECT_EQ(nearest256(c.rgb), c.index) << std::hex << c.rgb;
    }
}

TEST(TerminalEncoder, TooSmallShowsOnlyTheMessage)
{
    TerminalEncoder encoder{};
    terminalEncoderReset(encoder, terminalLayoutFor(20, 5), ColourMode::trueColour);
    const std::string out = terminalEncodeFrame(encoder, randomPicture(1, 16));
    EXPECT_NE(out.find("kradulf6: terminal"), std::string::npos);
    EXPECT_EQ(out.find("\xE2\x96\x80"), std::string::npos);
    // The second picture differs from the first, yet nothing is sent: the message is already on
    // the screen and does not depend on the picture.
    EXPECT_EQ(terminalEncodeFrame(encoder, randomPicture(2, 16)), "");
}

}  // namespace
