// The terminal encoder: layout, and output that a terminal turns back into exactly the picture, in
// every colour mode, at every size, with the surround black.
#include <gtest/gtest.h>

#include <random>

#include "terminal/terminal_encoder.h"
#include "recorded_show.h"
#include "terminal_emulator.h"

namespace {

// Frames go through the terminal encoder, and its output is judged in two ways: fed to an emulated
// terminal whose cells are compared with the source frame, or read directly for its length and
// escape sequences. An encoder is reset with a layout and a mode before its first frame. After
// that it sends only differences from the frame before, so a test that looks at the emulated
// screen has to feed it the outputs in order, leaving none out. The later tests replay a recorded
// show, kept once for the whole suite, through the same comparison.
constexpr ColourMode allModes[] = {ColourMode::palette, ColourMode::trueColour, ColourMode::indexed256};
constexpr CellGlyphs allGlyphs[] = {CellGlyphs::any, CellGlyphs::spaceAndLowerHalf};

const char* nameOf(ColourMode mode)
{
    switch (mode) {
    case ColourMode::palette: return "palette";
    case ColourMode::trueColour: return "truecolor";
    case ColourMode::indexed256: return "256";
    }
    return "?";
}

// The colour a terminal shows for a colour of the picture in each mode.
uint32_t expectedColour(ColourMode mode, uint32_t rgb)
{
    // In the 256-colour mode the exact colour is lost: the expected value is the RGB value of the
    // palette entry that nearest256 picks. The other two modes must show the picture's 24-bit
    // value unchanged.
    return mode == ColourMode::indexed256 ? TerminalEmulator::standardPaletteEntry(nearest256(rgb)) : rgb;
}

// The same seed gives the same frame on every run, so a failure can be repeated. The count limits
// only which entries the pixels use; the whole palette is filled with random colours either way.
// It must be above zero, as it is the divisor of a remainder.
ScreenFrame randomFrame(uint32_t seed, int colours)
{
    std::mt19937 random(seed);
    ScreenFrame f{};
    for (auto& c : f.colours) {
        c = random() & 0xFFFFFF;
    }
    for (auto& n : f.colourNumbers) {
        n = static_cast<uint8_t>(random() % static_cast<uint32_t>(colours));
    }
    return f;
}

// Every cell of the picture shows its two pixels, and every cell around it is black; for a terminal
// that draws the blocks from its font, a cell of one colour is a space and one of two a lower half.
::testing::AssertionResult showsFrame(const TerminalEmulator& t, const TerminalLayout& l, ColourMode mode,
                                      const ScreenFrame& f, CellGlyphs glyphs = CellGlyphs::any)
{
    // A fault comes first because the cells say little once the emulator has met output it could
    // not take.
    if (!t.fault.empty()) {
        return ::testing::AssertionFailure() << "terminal: " << t.fault;
    }
    for (int row = 0; row < t.rows; ++row) {
        for (int column = 0; column < t.columns; ++column) {
            const int r = row - l.top;
            const int c = column - l.left;
            // Black for both halves stays the expectation for a cell outside the picture, where r
            // or c is negative or past its edge.
            std::pair<uint32_t, uint32_t> want{0, 0};
            // The picture's height counts pixels, two to a cell, so half of it is the number of
            // cell rows.
            if (r >= 0 && r < l.pictureHeight / 2 && c >= 0 && c < l.pictureWidth) {
                // Scaling takes one source pixel and blends nothing. With a picture 76 columns
                // wide, column 75 reads source column 75 * 160 / 76 = 157.
                const int x = c * screenFrameWidth / l.pictureWidth;
                const auto pixel = [&](int y) {
                    const int source = y * screenFrameHeight / l.pictureHeight;
                    return expectedColour(mode, f.colours[f.colourNumbers[static_cast<size_t>(source * screenFrameWidth + x)]]);
                };
                want = {pixel(2 * r), pixel(2 * r + 1)};
            }
            // Only the colours of the two halves are compared, so the encoder is free to reach
            // them with different glyphs, for instance a lower half in place of an upper half with
            // the colours exchanged.
            if (t.shows(row, column) != want) {
                return ::testing::AssertionFailure()
                       << "cell " << row << "," << column << " shows " << std::hex << t.shows(row, column).first << "/"
                       << t.shows(row, column).second << ", not " << want.first << "/" << want.second;
            }
            const TerminalEmulator::Cell::Glyph glyph = t.at(row, column).glyph;
            // The surround falls under this rule too: its two halves are both black, so it must
            // consist of spaces.
            if (glyphs == CellGlyphs::spaceAndLowerHalf &&
                glyph != (want.first == want.second ? TerminalEmulator::Cell::space : TerminalEmulator::Cell::lower)) {
                return ::testing::AssertionFailure() << "cell " << row << "," << column << " has glyph " << glyph;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(TerminalLayout, FitsCentresOrRefuses)
{
    struct Case {
        int columns, rows;
        int width, height, left, top;
        bool tooSmall;
    };
    // The picture keeps its proportions and does not grow past 160 by 100 pixels. For 80x24 the
    // rows decide: 48 pixels high, 48 * 1.6 = 76 wide, and (80 - 76) / 2 = 2 columns on the left.
    // For 170x55 the spare 10 columns and 5 rows give left 5 and top 2. 32x10 is the smallest size
    // accepted; one column or one row less is refused.
    const Case cases[] = {
        {160, 50, 160, 100, 0, 0, false},  {170, 55, 160, 100, 5, 2, false}, {80, 24, 76, 48, 2, 0, false},
        {200, 30, 96, 60, 52, 0, false},   {32, 10, 32, 20, 0, 0, false},    {31, 40, 0, 0, 0, 0, true},
        {100, 9, 0, 0, 0, 0, true},        {0, 0, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        const TerminalLayout l = terminalLayoutFor(c.columns, c.rows);
        EXPECT_EQ(l.tooSmall, c.tooSmall) << c.columns << "x" << c.rows;
        // For a refused size only the flag is checked; the zeros in those cases are fillers.
        if (!c.tooSmall) {
            EXPECT_EQ(l.pictureWidth, c.width) << c.columns << "x" << c.rows;
            EXPECT_EQ(l.pictureHeight, c.height) << c.columns << "x" << c.rows;
            EXPECT_EQ(l.left, c.left) << c.columns << "x" << c.rows;
            EXPECT_EQ(l.top, c.top) << c.columns << "x" << c.rows;
        }
    }
}

// Random frames of few and of many colours, each mode and set of glyphs, sizes with and without a
// surround.
TEST(TerminalEncoder, EveryFrameReproducesThePictureOnBlackInEveryModeAndSize)
{
    for (const CellGlyphs glyphs : allGlyphs) {
        for (const ColourMode mode : allModes) {
            for (const auto& [columns, rows] :
                 {std::pair{170, 55}, std::pair{80, 24}, std::pair{160, 50}, std::pair{33, 11}}) {
                TerminalEncoder encoder{};
                const TerminalLayout layout = terminalLayoutFor(columns, rows);
                terminalEncoderReset(encoder, layout, mode, glyphs);
                TerminalEmulator terminal(columns, rows);
                for (uint32_t frame = 0; frame < 6; ++frame) {
                    // The seeds run 0, 1, 2, 0, 1, 2, and frame 2 alone uses two colours. Frame 5
                    // therefore has the palette of frame 2 with other pixels, and no frame equals
                    // the one before it, so each update after the first has real differences to
                    // send.
                    const ScreenFrame f = randomFrame(frame % 3, frame == 2 ? 2 : 16);
                    terminal.feed(terminalEncodeFrame(encoder, f));
                    ASSERT_TRUE(showsFrame(terminal, layout, mode, f, glyphs))
                        << nameOf(mode) << " " << columns << "x" << rows << " frame " << frame << " glyphs "
                        << static_cast<int>(glyphs);
                }
                EXPECT_EQ(terminal.clears, 1) << "only the first frame clears the screen";
                // A frame's output is enclosed in the synchronized update sequences; one left open
                // could keep a real terminal from displaying what it was sent.
                EXPECT_FALSE(terminal.synchronized);
            }
        }
    }
}

TEST(TerminalEncoder, SendsOnlyWhatChangedByTheShortestMove)
{
    for (const ColourMode mode : allModes) {
        TerminalEncoder encoder{};
        terminalEncoderReset(encoder, terminalLayoutFor(160, 50), mode);
        ScreenFrame f = randomFrame(7, 16);
        const size_t full = terminalEncodeFrame(encoder, f).size();
        EXPECT_EQ(terminalEncodeFrame(encoder, f), "") << "an unchanged frame sends nothing";
        // This is pixel x 81, y 37, the lower half of the cell in row 18, column 81, which the
        // cursor sequence counts from one as 19;82. Flipping the lowest bit keeps the number below
        // 16.
        f.colourNumbers[160 * 37 + 81] ^= 1;
        const std::string one = terminalEncodeFrame(encoder, f);
        EXPECT_LT(one.size(), 70u) << "one changed cell: a move, its colours and the glyph";
        EXPECT_NE(one.find("\x1b[19;82H"), std::string::npos) << nameOf(mode);
        // 160x50 is 8000 cells, so a full frame takes more than a byte for each; this gives the
        // limit of 70 its scale.
        EXPECT_GT(full, 8000u);
    }
}

// The cursor's way from one changed cell to the next, from the end of the last cell drawn.
TEST(TerminalEncoder, TheCursorTakesTheShortestWay)
{
    struct Case {
        int fromRow, fromColumn, toRow, toColumn;
        const char* move;
    };
    // Rows and columns count from zero here, but from one in the absolute move: 40,100 becomes
    // 41;101. After drawing column 20 the cursor stands at 21, so column 30 is 9 steps on, and for
    // column 23 two spaces take 2 bytes where the move would take 4.
    const Case cases[] = {
        {10, 20, 10, 30, "\x1b[9C"},        // on along the row
        {10, 20, 10, 23, "  "},             // two unchanged black cells drawn again are shorter
        {10, 20, 11, 0, "\r\n"},            // the start of the next row
        {10, 20, 11, 2, "\r\n\x1b[2C"},
        {10, 20, 11, 21, "\x1b[B"},          // straight down: the cursor stands after the cell drawn
        {10, 20, 11, 20, "\x1b[B\x1b[D"},
        {10, 20, 40, 100, "\x1b[41;101H"},
        {10, 159, 11, 3, "\r\n\x1b[3C"},     // from a pending wrap at the last column
    };
    for (const Case& c : cases) {
        ScreenFrame f{};
        f.colours[1] = 0xFFFFFF;
        TerminalEncoder encoder{};
        terminalEncoderReset(encoder, terminalLayoutFor(160, 50), ColourMode::trueColour);
        // The first frame draws the whole screen and its output is dropped, so that the next one
        // holds just the two changed cells.
        terminalEncodeFrame(encoder, f);
        // Twice the row is the upper pixel of the cell, so the cell becomes white over black and
        // is drawn as the upper half block searched for below.
        f.colourNumbers[static_cast<size_t>(2 * c.fromRow * 160 + c.fromColumn)] = 1;
        f.colourNumbers[static_cast<size_t>(2 * c.toRow * 160 + c.toColumn)] = 1;
        const std::string out = terminalEncodeFrame(encoder, f);
        const std::string glyph = "\xE2\x96\x80";
        const size_t first = out.find(glyph);
        ASSERT_NE(first, std::string::npos);
        const size_t second = out.find(glyph, first + 3);
        ASSERT_NE(second, std::string::npos);
        // The text between the glyphs must be the move and nothing else: both cells have the same
        // colours, so a colour code sent again would fail here too.
        EXPECT_EQ(out.substr(first + 3, second - first - 3), c.move)
            << c.fromRow << "," << c.fromColumn << " to " << c.toRow << "," << c.toColumn;
    }
}

// Two colours in stripes of every orientation: the glyphs alone tell them apart after one colour code.
TEST(TerminalEncoder, TheGlyphsReuseTheColoursInForce)
{
    ScreenFrame f{};
    f.colours[0] = 0x102030;
    f.colours[1] = 0xC0B0A0;
    for (int y = 0; y < screenFrameHeight; ++y) {
        for (int x = 0; x < screenFrameWidth; ++x) {
            // The stripes are 4 columns wide and repeat after 16: x 0 to 3 is upper only, 4 to 7
            // lower only, 8 to 11 both, 12 to 15 neither. At 160x50 the picture is not scaled, so
            // an even y is the upper half of a cell.
            const int pattern = x / 4 % 4;  // upper only, lower only, both, neither
            const bool upper = y % 2 == 0;
            f.colourNumbers[static_cast<size_t>(y * screenFrameWidth + x)] =
                static_cast<uint8_t>(pattern == 0 ? upper : pattern == 1 ? !upper : pattern == 2);
        }
    }
    for (const ColourMode mode : allModes) {
        TerminalEncoder encoder{};
        terminalEncoderReset(encoder, terminalLayoutFor(160, 50), mode);
        const std::string out = terminalEncodeFrame(encoder, f);
        EXPECT_LE(std::count(out.begin(), out.end(), 'm'), 3) << nameOf(mode) << ": the clear, then one or two colours";
        // A block glyph takes 3 bytes and a space 1. With one space in four cells the average is
        // (3 + 3 + 3 + 1) / 4 = 2.5 bytes, 20000 for the 8000 cells, and 10 bytes a row are
        // allowed for the line breaks.
        EXPECT_LT(out.size(), 8000u * 5 / 2 + 50 * 10) << nameOf(mode) << ": a glyph a cell, a line break a row";
    }
}

TEST(TerminalEncoder, AFlashInPaletteModeIsOnePaletteWriteAndNoCell)
{
    ScreenFrame f = randomFrame(3, 16);
    TerminalEncoder encoder{};
    terminalEncoderReset(encoder, terminalLayoutFor(160, 50), ColourMode::palette);
    TerminalEmulator terminal(160, 50);
    terminal.feed(terminalEncodeFrame(encoder, f));
    for (auto& c : f.colours) {
        c |= 0x404040;
    }
    // Two entries now share a colour, so a cell using numbers 4 and 5 looks plain. It still must
    // not be sent again: in palette mode a cell changes only with its colour numbers.
    f.colours[5] = f.colours[4];
    const std::string flash = terminalEncodeFrame(encoder, f);
    EXPECT_LT(flash.size(), 16 * 20 + 30u);
    EXPECT_EQ(flash.find("\xE2\x96"), std::string::npos) << "no glyph";
    const int before = terminal.paletteSets;
    terminal.feed(flash);
    EXPECT_EQ(terminal.paletteSets, before + 1) << "one OSC 4 for all the changed entries";
    // The cells were not redrawn, so this passes only because they follow the palette as it now
    // stands.
    EXPECT_TRUE(showsFrame(terminal, terminalLayoutFor(160, 50), ColourMode::palette, f));
    f.colours[7] ^= 0x010101;
    EXPECT_EQ(terminalEncodeFrame(encoder, f), "\x1b[?2026h\x1b]4;7;rgb:" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%02x/%02x/%02x", f.colours[7] >> 16 & 255, f.colours[7] >> 8 & 255,
                      f.colours[7] & 255);
        return std::string(hex);
    }() + "\x1b\\\x1b[?2026l") << "one entry changed: only that entry";
}

TEST(TerminalEncoder, The256ColourModeUsesTheCubeAndTheGreyRamp)
{
    struct Case {
        uint32_t rgb;
        uint8_t index;
    };
    // The cube's index is 16 + 36r + 6g + b over the levels 0, 95, 135, 175, 215 and 255: 0x5F87AF
    // has levels 1, 2 and 3, giving 16 + 36 + 12 + 3 = 67. The grey ramp starts at index 232 with
    // 8 and rises by 10, so 0x808080, which is 128, is 232 + 12 = 244.
    for (const Case c : {Case{0x000000, 16}, Case{0xFFFFFF, 231}, Case{0x808080, 244}, Case{0x0000FF, 21},
                         Case{0x5F87AF, 67}, Case{0x121212, 233}}) {
        EXPECT_EQ(nearest256(c.rgb), c.index) << std::hex << c.rgb;
    }
}

TEST(TerminalEncoder, TooSmallShowsOnlyTheMessageOnBlack)
{
    for (const ColourMode mode : allModes) {
        TerminalEncoder encoder{};
        terminalEncoderReset(encoder, terminalLayoutFor(20, 5), mode);
        TerminalEmulator terminal(20, 5);
        const std::string out = terminalEncodeFrame(encoder, randomFrame(1, 16));
        terminal.feed(out);
        EXPECT_EQ(terminal.fault, "");
        EXPECT_NE(out.find("kradulf6: terminal"), std::string::npos);
        EXPECT_EQ(out.find("\xE2\x96"), std::string::npos);
        EXPECT_EQ(terminal.shows(0, 0), std::make_pair(0u, 0u)) << nameOf(mode);
        // A different picture changes nothing on a screen that shows only the message, so the
        // message is not sent twice.
        EXPECT_EQ(terminalEncodeFrame(encoder, randomFrame(2, 16)), "");
    }
}

// The recorded show, frame by frame, through the encoder into the tests' terminal: every frame must be
// on screen exactly, in every mode and at several sizes; in palette mode a frame that only changes the
// colours (a flash) sends no cell.
class RecordedShow : public testing::Test {
protected:
    // Runs once before the suite's first test, so the show is recorded a single time. An empty
    // result means the recording failed, with the reason in error.
    static void SetUpTestSuite()
    {
        std::string error;
        frames = recordShow(5, 100, error);
        ASSERT_FALSE(frames.empty()) << error;
    }
    static std::vector<ScreenFrame> frames;
};
std::vector<ScreenFrame> RecordedShow::frames;

TEST_F(RecordedShow, EveryFrameIsRebuiltExactlyInEveryModeAndSize)
{
    // A recording cut short would let the loops below pass with little or nothing compared.
    ASSERT_GT(frames.size(), 400u);
    struct Case {
        ColourMode mode;
        CellGlyphs glyphs;
        int columns, rows;
    };
    std::vector<Case> cases;
    for (const ColourMode mode : allModes) {
        for (const auto& [columns, rows] : {std::pair{160, 50}, std::pair{80, 24}, std::pair{200, 60}, std::pair{100, 40}}) {
            cases.push_back({mode, CellGlyphs::any, columns, rows});
        }
        // The restricted glyph set is tried at one size with a surround, which makes five cases a
        // mode and fifteen in all.
        cases.push_back({mode, CellGlyphs::spaceAndLowerHalf, 170, 55});
    }
    for (const Case& c : cases) {
        TerminalEncoder encoder{};
        const TerminalLayout layout = terminalLayoutFor(c.columns, c.rows);
        terminalEncoderReset(encoder, layout, c.mode, c.glyphs);
        TerminalEmulator terminal(c.columns, c.rows);
        int flashes = 0;
        for (size_t n = 0; n < frames.size(); ++n) {
            const std::string& out = terminalEncodeFrame(encoder, frames[n]);
            terminal.feed(out);
            ASSERT_TRUE(showsFrame(terminal, layout, c.mode, frames[n], c.glyphs))
                << nameOf(c.mode) << " " << c.columns << "x" << c.rows << " glyphs " << static_cast<int>(c.glyphs)
                << " frame " << n;
            // The test for n > 0 has to come first, since n - 1 would wrap around at the first
            // frame. In the other modes the cells carry their colours themselves, so there a flash
            // does send cells.
            if (c.mode == ColourMode::palette && n > 0 && frames[n].colourNumbers == frames[n - 1].colourNumbers &&
                frames[n].colours != frames[n - 1].colours) {
                ++flashes;
                EXPECT_EQ(out.find("\xE2\x96"), std::string::npos) << "frame " << n << ": colours only, no cell";
            }
        }
        EXPECT_EQ(terminal.clears, 1);
        if (c.mode == ColourMode::palette) {
            // Without this a recording that held no flash would leave the check for glyphs above
            // untried.
            EXPECT_GT(flashes, 0) << "the show has frames that only change the colours";
        }
    }
}

}  // namespace
