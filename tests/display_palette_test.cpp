// display_palette_test.cpp — the shade palettes against their table of entries, the uploads through the DAC
// ports, and the beat flash over time.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "display/display.h"
#include "music/music.h"
#include "platform/pc.h"

namespace {

using Entries = std::array<ShadeColour, 16>;

// Pairs the rules of one palette with the sixteen entries they must produce. The entries are
// written out as numbers rather than computed, so a change in the rules or in their rounding shows
// up as a difference. The rules are held by reference, so the test fills from the program's own
// object.
struct PaletteCase {
    const char* name;
    const PaletteRules& rules;
    Entries entries;
};

// red/green/blue of shades 0..15.
const PaletteCase paletteCases[] = {
    {"P0", paletteP0, {{{0, 0, 0},    {0, 0, 0},    {2, 1, 0},    {4, 2, 1},    {8, 4, 2},    {12, 6, 3},
                        {18, 9, 4},   {24, 12, 6},  {32, 16, 8},  {40, 20, 10}, {50, 25, 12}, {60, 30, 15},
                        {63, 36, 18}, {63, 42, 21}, {63, 49, 24}, {63, 56, 28}}}},
    {"P1", paletteP1, {{{0, 0, 0},    {0, 0, 0},    {0, 2, 2},    {1, 4, 6},    {2, 8, 10},   {3, 12, 16},
                        {4, 18, 24},  {6, 24, 32},  {8, 32, 42},  {10, 40, 54}, {13, 50, 63}, {16, 60, 63},
                        {19, 63, 63}, {22, 63, 63}, {26, 63, 63}, {30, 63, 63}}}},
    {"P2", paletteP2, {{{0, 0, 0},    {0, 0, 0},    {0, 1, 2},    {1, 2, 6},    {2, 4, 10},   {3, 6, 16},
                        {4, 9, 24},   {6, 12, 32},  {8, 16, 42},  {10, 20, 54}, {12, 25, 63}, {15, 30, 63},
                        {18, 36, 63}, {21, 42, 63}, {24, 49, 63}, {28, 56, 63}}}},
    {"P3", paletteP3, {{{0, 0, 0},    {0, 0, 0},    {0, 2, 1},    {1, 4, 2},    {2, 8, 4},    {3, 12, 6},
                        {4, 18, 9},   {6, 24, 12},  {8, 32, 16},  {10, 40, 20}, {12, 50, 25}, {15, 60, 30},
                        {18, 63, 36}, {21, 63, 42}, {24, 63, 49}, {28, 63, 56}}}},
    {"P4", paletteP4, {{{0, 0, 0},    {3, 4, 6},    {6, 9, 12},   {9, 13, 18},  {12, 18, 24}, {15, 22, 30},
                        {18, 27, 36}, {21, 31, 42}, {24, 36, 48}, {27, 40, 54}, {30, 45, 60}, {33, 49, 63},
                        {36, 54, 63}, {39, 58, 63}, {42, 63, 63}, {45, 63, 63}}}},
    {"P5", paletteP5, {{{0, 0, 0},    {0, 0, 0},    {2, 1, 0},    {4, 2, 1},    {8, 4, 2},    {12, 6, 4},
                        {18, 9, 6},   {24, 12, 8},  {32, 16, 10}, {40, 20, 13}, {50, 25, 16}, {60, 30, 20},
                        {63, 36, 24}, {63, 42, 28}, {63, 49, 32}, {63, 56, 37}}}},
    {"P5r", paletteP5r, {{{63, 56, 37}, {63, 49, 32}, {63, 42, 28}, {63, 36, 24}, {60, 30, 20}, {50, 25, 16},
                          {40, 20, 13}, {32, 16, 10}, {24, 12, 8},  {18, 9, 6},   {12, 6, 4},   {8, 4, 2},
                          {4, 2, 1},    {2, 1, 0},    {0, 0, 0},    {0, 0, 0}}}},
};

std::string describe(const ShadeColour& c)
{
    // The channels are bytes, and to_string turns them into decimal numbers where a stream would
    // print characters. Comparing these strings also makes a failure show all three channels at
    // once.
    return std::to_string(c.red) + "/" + std::to_string(c.green) + "/" + std::to_string(c.blue);
}

// The DAC entry that attribute colour k shows.
ShadeColour dacColour(size_t k)
{
    // The DAC holds three bytes per register in the order red, green, blue, so register 20 starts
    // at byte 60. The lookup goes through dacIndexMap because attribute colour k is not always
    // shown by register k.
    const size_t d = dacIndexMap[k] * 3u;
    return {vga.dac[d], vga.dac[d + 1], vga.dac[d + 2]};
}

// Every register 0..255 set to a level no palette writes at that position, so stray writes show.
void scribbleDac()
{
    for (size_t i = 0; i < vga.dac.size(); ++i) {
        // The levels run from 50 to 56, within the 0..63 range of a channel. The period of 7 is no
        // multiple of 3, so neighbouring registers differ and a write that lands one register off
        // is noticed too.
        vga.dac[i] = static_cast<uint8_t>(i % 7 + 50);
    }
}

// Shades that are not listed stay 0/0/0. The list may hold at most sixteen colours, since k is not
// checked against the size of the palette.
ShadePalette paletteOf(std::initializer_list<ShadeColour> first)
{
    ShadePalette p{};
    size_t k = 0;
    for (const ShadeColour& c : first) {
        p[k++] = c;
    }
    return p;
}

}  // namespace

TEST(ShadePalette, EveryPaletteGivesItsTableOfEntries)
{
    for (const PaletteCase& p : paletteCases) {
        // Clearing the palette first keeps the entries of the previous case from passing for the
        // result of this one.
        paletteState.shadePalette = {};
        fillShadePalette(p.rules);
        for (size_t k = 0; k < 16; ++k) {
            EXPECT_EQ(describe(paletteState.shadePalette[k]), describe(p.entries[k])) << p.name << " shade " << k;
        }
    }
}

TEST(ShadePalette, EachRuleFormIsCutTowardZeroAndLimitedTo63)
{
    // Shade 15 of k*k/7 is 32.14..., of k*k*0.3 67.5 -> 63, of k*4.2 just below 63 (4.2 is not a binary fraction; 42 / 10 is the extended value nearest it).
    fillShadePalette({ShadeRuleForm::squareOver, Extended{7.0}}, {ShadeRuleForm::squareTimes, Extended{0.3}},
                     {ShadeRuleForm::times, Extended{42} / 10});
    EXPECT_EQ(describe(paletteState.shadePalette[15]), "32/63/62");
    // Shade 3 shows the cut well below the limit: 9 / 7 = 1.28 gives 1, 9 * 0.3 = 2.7 gives 2, and
    // 3 * 4.2 = 12.6 gives 12.
    EXPECT_EQ(describe(paletteState.shadePalette[3]), "1/2/12");
}

// Filling changes only paletteState. The new colours reach the DAC with an upload, so a palette
// can be prepared without altering what is on the screen.
TEST(ShadePalette, FillingWritesNoDacRegister)
{
    scribbleDac();
    const std::array<uint8_t, 768> before = vga.dac;
    fillShadePalette(paletteP4);
    EXPECT_EQ(vga.dac, before);
}

TEST(ShadePalette, UploadWritesEachShadeToTheRegisterItsColourSelects)
{
    scribbleDac();
    const std::array<uint8_t, 768> before = vga.dac;
    fillShadePalette(paletteP5r);
    uploadPalette();
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(describe(dacColour(k)), describe(paletteState.shadePalette[k])) << "colour " << k;
    }
    // Registers 6 and 8..19 (and all above 63) belong to no attribute colour and keep their levels.
    for (size_t reg = 0; reg < 256; ++reg) {
        bool mapped = false;
        // The map is searched for each register, so the test follows dacIndexMap itself instead of
        // repeating its values.
        for (uint8_t m : dacIndexMap) {
            mapped = mapped || m == reg;
        }
        if (!mapped) {
            for (size_t c = 0; c < 3; ++c) {
                EXPECT_EQ(vga.dac[reg * 3 + c], before[reg * 3 + c]) << "register " << reg;
            }
        }
    }
}

TEST(ShadePalette, BrightenedUploadSaturatesEveryChannelWithoutWrapping)
{
    struct Case {
        uint8_t amount;
        ShadeColour entry;
        const char* written;
    };
    // The sum has to be limited before it is stored in a byte: 255 + 63 = 318 would wrap to 62,
    // whereas the limit gives 63. Amount 1 on 62/63/0 covers one channel just reaching the limit,
    // one already there and one far below it.
    const Case cases[] = {
        {0, {30, 63, 45}, "30/63/45"},   {40, {30, 63, 45}, "63/63/63"}, {40, {10, 0, 5}, "50/40/45"},
        {63, {0, 0, 0}, "63/63/63"},     {63, {1, 2, 3}, "63/63/63"},    {1, {62, 63, 0}, "63/63/1"},
        {255, {63, 63, 63}, "63/63/63"}, {200, {0, 7, 0}, "63/63/63"},
    };
    for (const Case& c : cases) {
        paletteState.shadePalette = paletteOf({c.entry, {5, 6, 7}});
        const ShadePalette kept = paletteState.shadePalette;
        uploadPaletteBrightened(c.amount);
        EXPECT_EQ(describe(dacColour(0)), c.written) << "amount " << int{c.amount};
        // The amount is added on the way to the DAC and the stored palette stays as it was.
        // Otherwise a flash that uploads on successive frames would add up, and the plain colours
        // could not come back.
        for (size_t k = 0; k < 16; ++k) {
            EXPECT_EQ(describe(paletteState.shadePalette[k]), describe(kept[k]));
        }
    }
}

TEST(ShadePalette, BrightenedByZeroWritesWhatThePlainUploadWrites)
{
    fillShadePalette(paletteP1);
    scribbleDac();
    uploadPalette();
    const std::array<uint8_t, 768> plain = vga.dac;
    // The DAC is filled with the same levels again, so both uploads start from equal contents. The
    // comparison then covers all 768 bytes, including registers that neither upload touches.
    scribbleDac();
    uploadPaletteBrightened(0);
    EXPECT_EQ(vga.dac, plain);
}

// The flash reads the music's clock: with playback stopped demoTime stands still, so the time since a
// reset is set exactly through musicFlashStart.
class Flash : public testing::Test {
protected:
    void SetUp() override
    {
        // The music has to stop before demoTime is read, or now would already be out of date when
        // a test uses it. The palette is filled as well because updateFlash uploads it.
        stopMusic();
        fillShadePalette(paletteP3);
        now = demoTime();
    }
    int32_t now = 0;
};

TEST_F(Flash, BrightnessFallsOneLevelEveryFiveUnitsAfterTheReset)
{
    // The expected level is 63 - elapsed / 5 with integer division, held at 0: 157 / 5 = 31 leaves
    // 32, 314 / 5 = 62 leaves 1, and from 315 on nothing is left.
    struct Case {
        int32_t elapsed;
        uint8_t brightness;
    };
    // The last: the reset's demoTime lies on the other side of the 32-bit wrap from the present one.
    const Case cases[] = {{0, 63},  {4, 63},  {5, 62},  {9, 62},    {10, 61},         {157, 32},
                          {310, 1}, {314, 1}, {315, 0}, {316, 0},   {5000, 0},        {2147483600, 0}};
    for (const Case& c : cases) {
        music.musicRow = 5;  // no reset row under either rule
        // The subtraction is done unsigned because now minus a large elapsed time may leave the
        // signed range, where overflow is undefined. Unsigned arithmetic wraps, which is what the
        // last case needs.
        paletteState.musicFlashStart =
            static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(c.elapsed));
        updateFlash(FlashReset::halfPattern);
        EXPECT_EQ(int{paletteState.flashBrightness}, int{c.brightness}) << "elapsed " << c.elapsed;
    }
}

TEST_F(Flash, ResetRowsRestartTheFlash)
{
    struct Case {
        FlashReset reset;
        uint32_t row;
        bool resets;
    };
    // halfPattern restarts on rows 0 and 32, patternEdge on rows 0 and 63. Rows 32 and 63 appear
    // under both rules, so mixing the two up fails.
    const Case cases[] = {
        {FlashReset::halfPattern, 0, true},   {FlashReset::halfPattern, 1, false},
        {FlashReset::halfPattern, 16, false}, {FlashReset::halfPattern, 31, false},
        {FlashReset::halfPattern, 32, true},  {FlashReset::halfPattern, 33, false},
        {FlashReset::halfPattern, 63, false}, {FlashReset::patternEdge, 0, true},
        {FlashReset::patternEdge, 1, false},  {FlashReset::patternEdge, 32, false},
        {FlashReset::patternEdge, 62, false}, {FlashReset::patternEdge, 63, true},
    };
    for (const Case& c : cases) {
        music.musicRow = c.row;
        // After 1000 units the flash has long faded, so the brightness can only be 63 if this row
        // restarted it, and is 0 otherwise.
        paletteState.musicFlashStart = now - 1000;
        updateFlash(c.reset);
        EXPECT_EQ(paletteState.musicFlashStart == now, c.resets) << "row " << c.row;
        EXPECT_EQ(int{paletteState.flashBrightness}, c.resets ? 63 : 0) << "row " << c.row;
    }
}

TEST_F(Flash, EveryFrameUploadsThePaletteBrightenedByTheFlash)
{
    music.musicRow = 7;
    // Row 7 restarts nothing under patternEdge, so the 50 elapsed units count. Shade 9 then shows
    // both outcomes: red 10 + 53 = 63 fits exactly, while green 40 + 53 = 93 is limited.
    paletteState.musicFlashStart = now - 50;  // 63 - 10 = 53
    updateFlash(FlashReset::patternEdge);
    ASSERT_EQ(paletteState.flashBrightness, 53);
    EXPECT_EQ(describe(dacColour(0)), "53/53/53");
    EXPECT_EQ(describe(dacColour(9)), "63/63/63");  // P3 shade 9 is 10/40/20
    music.musicRow = 0;
    updateFlash(FlashReset::patternEdge);
    // On the restart 63 is added to each channel, which brings even black to the limit, so all
    // sixteen colours turn white whatever the palette holds.
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(describe(dacColour(k)), "63/63/63");
    }
    // 400 / 5 = 80 levels is more than the flash has, so brightness is 0 and the upload must bring
    // the plain palette back after the white frame.
    paletteState.musicFlashStart = now - 400;
    music.musicRow = 2;
    updateFlash(FlashReset::patternEdge);
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(describe(dacColour(k)), describe(paletteState.shadePalette[k]));
    }
}

TEST_F(Flash, StartingTheFlashesGivesAFullFlashBetweenResetRows)
{
    // A start this far back would give brightness 0, and row 20 restarts nothing under
    // halfPattern. The full 63 can therefore come only from startFlashes moving the start of the
    // flash to the present time.
    paletteState.musicFlashStart = now - 100000;
    startFlashes();
    music.musicRow = 20;  // the first flashing phase may begin on any row
    updateFlash(FlashReset::halfPattern);
    EXPECT_EQ(paletteState.flashBrightness, 63);
}
