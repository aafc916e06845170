// display_colour_tables_test.cpp — ScaleTable, FadeTable and SaturateTable.
#include <gtest/gtest.h>

#include "display/display.h"
#include "fpu/fpu.h"
#include "startup/startup.h"

namespace {

// The tables are flat arrays, and the two accessors read them as rows of 256 entries, with i
// choosing the row and j the column. SetUp builds them again before each test, so no test relies
// on what another left behind.
class ColourTablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        arenaInit(arenaArea(), arenaAreaSize);
        buildColourTables();
    }
    static uint32_t scale(uint32_t i, uint32_t j) { return colourTables.scaleTable[i * 256 + j]; }
    static uint32_t fade(uint32_t i, uint32_t j) { return colourTables.fadeTable[i * 256 + j]; }
};

struct Entry {
    uint32_t i, j, value;
};

TEST_F(ColourTablesTest, ScaleTableEdges)
{
    // These values agree with i * j / 127 cut toward zero: 1 * 126 / 127 stays below 1 and gives
    // 0, while 64 * 255 / 127 = 128.5 gives 128.
    for (const Entry& e : {Entry{127, 255, 255}, Entry{1, 126, 0}, Entry{1, 127, 1}, Entry{64, 255, 128},
                           Entry{0, 255, 0}, Entry{127, 0, 0}}) {
        EXPECT_EQ(scale(e.i, e.j), e.value) << "ScaleTable[" << e.i << "][" << e.j << "]";
    }
    for (uint32_t j = 0; j < 256; ++j) {
        EXPECT_EQ(scale(0, j), 0u);
        EXPECT_EQ(scale(127, j), j);
    }
}

TEST_F(ColourTablesTest, FadeTableEdges)
{
    // Row 127 gives 254 for column 0, not 255, because the factor c in the formula below lies just
    // under 1/127 and leaves the result slightly short of 255 before the cut.
    for (const Entry& e : {Entry{127, 0, 254}, Entry{127, 255, 255}, Entry{64, 0, 128}, Entry{64, 1, 128},
                           Entry{1, 0, 2}, Entry{1, 1, 2}, Entry{1, 128, 128}, Entry{127, 254, 254}}) {
        EXPECT_EQ(fade(e.i, e.j), e.value) << "FadeTable[" << e.i << "][" << e.j << "]";
    }
    for (uint32_t j = 0; j < 256; ++j) {
        EXPECT_EQ(fade(0, j), j) << "row 0 is the identity";
    }
    for (uint32_t i = 0; i < 128; ++i) {
        EXPECT_EQ(fade(i, 255), 255u);
    }
}

// The integer rule is the formula trunc(255 - (1 - i c) (255 - j)) with the double c just below 1/127,
// carried in extended precision with rounding toward zero: the program's own arithmetic.
TEST_F(ColourTablesTest, FadeTableIsTheExtendedPrecisionFormula)
{
    // The formula is evaluated at run time, so its precision and rounding have to be the program's
    // own before the comparison means anything.
    ASSERT_EQ(fpuReadControlWord(), fpuControlWord);
    const double c = 0.007874015748031496;
    ASSERT_LT(static_cast<Extended>(c), Extended{1.0} / Extended{127.0});
    const double top = 255;
    int differences = 0;
    for (uint32_t i = 0; i < 128; ++i) {
        for (uint32_t j = 0; j < 256; ++j) {
            const Extended v =
                static_cast<Extended>(top) - (Extended{1.0} - i * static_cast<Extended>(c)) * (255 - static_cast<int32_t>(j));
            const int32_t expected = truncToInt32(v);
            if (static_cast<int32_t>(fade(i, j)) != expected) {
                ++differences;
                ADD_FAILURE() << "FadeTable[" << i << "][" << j << "] = " << fade(i, j) << ", formula " << expected;
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST_F(ColourTablesTest, TheTwoTablesShareOneBlock)
{
    // 128 rows of 256 make 32768 entries, so row 128 counted from scaleTable is row 0 of
    // fadeTable.
    EXPECT_EQ(colourTables.fadeTable, colourTables.scaleTable + 32768);
    // Level s = 128 of the 256-row table is FadeTable row 0, the identity, like s = 127.
    for (uint32_t c = 0; c < 256; ++c) {
        EXPECT_EQ(lightLevel(127, c), c);
        EXPECT_EQ(lightLevel(128, c), c);
    }
}

TEST_F(ColourTablesTest, SaturateTable)
{
    // Two byte channels add up to 510 at most, so 512 entries cover any such sum.
    for (uint32_t k = 0; k < 512; ++k) {
        EXPECT_EQ(colourTables.saturateTable[k], k < 256 ? k : 255u) << k;
    }
    EXPECT_EQ(colourTables.saturateTable[200 + 100], 255);
}

}  // namespace
