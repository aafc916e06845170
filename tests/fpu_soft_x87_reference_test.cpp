// The software x87 held against the hardware, bit for bit, under the intro's control word: every
// operation over a table of special values (each pair, for the two-operand ones) and over random
// operands of every class, with exponents aimed where the cases meet (alignment and cancellation,
// carries into the exponent, the denormal and overflow edges, the edges of float, double and the
// integers).  Built on x86 only.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "fpu/soft_extended.h"
#include "tests/x87_hex.h"
#include "tests/x87_instructions.h"

namespace {

// The x87 under the intro's control word while a test runs (the soft build never loads it).
class SoftX87 : public testing::Test {
    IntroControlWord mode;
};

constexpr uint64_t top = x87IntegerBit;

// One of each class, both signs where it matters, the extremes and the values near the edges.
std::vector<X87Bits> specialValues()
{
    std::vector<X87Bits> v;
    const std::vector<X87Bits> positive = {
        {0, 0},                               // zero
        {1, 0},                               // smallest denormal
        {0x7FFFFFFFFFFFFFFF, 0},              // largest denormal
        {0x4000000000000000, 0},              // a denormal
        {top, 0},                             // pseudo-denormal
        {top | 5, 0},                         // pseudo-denormal
        {top, 1},                             // smallest normal
        {~uint64_t{0}, 1},
        {top, 2},
        {top, 0x3FFF},                        // 1
        {~uint64_t{0}, 0x3FFF},               // just below 2
        {top | 1, 0x3FFF},                    // just above 1
        {~uint64_t{0}, 0x3FFE},               // just below 1
        {0xC000000000000000, 0x4000},         // 3
        {0xC90FDAA22168C235, 0x4000},         // pi
        {top, 0x3FFF + 31},                   // 2^31
        {~uint64_t{0}, 0x3FFF + 30},          // just below 2^31
        {top, 0x3FFF + 63},                   // 2^63
        {~uint64_t{0}, 0x3FFF + 62},
        {top, 0x3FFF + 64},
        {top, 0x3FFE},                        // 0.5
        {~uint64_t{0}, 0x7FFE},               // largest finite
        {top, 0x7FFE},
        {top, 0x7FFF},                        // infinity
        {top | 1, 0x7FFF},                    // signalling NaN
        {top | 0x123456789, 0x7FFF},
        {0xC000000000000000, 0x7FFF},         // quiet NaN
        {0xC000000000000001, 0x7FFF},
        {~uint64_t{0}, 0x7FFF},
        {top | 0x4000000000000000, 0x7FFF},
        {0x4000000000000000, 0x3FFF},         // unnormal
        {0, 0x3FFF},                          // unnormal, zero significand
        {0, 0x7FFF},                          // pseudo-infinity
        {0x4000000000000000, 0x7FFF},         // pseudo-NaN
        {top, 0x3FFF - 126},                  // float's smallest normal
        {top, 0x3FFF - 149},                  // float's smallest denormal
        {top, 0x3FFF + 127},
        {~uint64_t{0}, 0x3FFF + 127},         // above float's largest
        {top, 0x3FFF - 1022},
        {top, 0x3FFF - 1074},
        {~uint64_t{0}, 0x3FFF + 1023},
    };
    for (const X87Bits& p : positive) {
        v.push_back(p);
        v.push_back(softNegate(p));
    }
    v.push_back(x87Indefinite);
    return v;
}

// Random operands: random bits, and values of every class with exponents where the cases meet.
struct Operands {
    std::mt19937_64 random{0x87};

    uint64_t bits() { return random(); }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(random() % n); }

    uint64_t significand()
    {
        switch (below(6)) {
        case 0: return top | bits() >> 1;
        case 1: return top | (bits() >> 1 & ~uint64_t{0xFFFF});                    // low bits clear
        case 2: return ~uint64_t{0} ^ (bits() & 0xFF);                              // nearly all ones
        case 3: return top | (bits() & 0xFF);                                       // nearly a power of 2
        case 4: return top | (bits() >> 1 & ~((uint64_t{1} << below(63)) - 1));     // short
        default: return top | uint64_t{1} << below(63);
        }
    }

    X87Bits any()
    {
        const uint16_t sign = (bits() & 1) != 0 ? x87SignBit : uint16_t{0};
        switch (below(16)) {
        case 0: return {bits(), static_cast<uint16_t>(bits())};  // anything at all
        case 1: return {bits() >> below(64), sign};              // denormal
        case 2: return {significand(), static_cast<uint16_t>(sign | (1 + below(80)))};
        case 3: return {significand(), static_cast<uint16_t>(sign | (0x7FFE - below(80)))};
        case 4: return {significand(), static_cast<uint16_t>(sign | (0x3FFF - 1100 + below(2200)))};
        case 5: return {significand(), static_cast<uint16_t>(sign | (0x3FFF - 200 + below(400)))};
        case 6: return {below(4) == 0 ? top : top | bits(), static_cast<uint16_t>(sign | 0x7FFF)};
        case 7: return {0, sign};
        default: return {significand(), static_cast<uint16_t>(sign | (0x3FFF - 70 + below(140)))};
        }
    }

    // A second operand near the first: exponents a few places apart, or the same value nudged, so that
    // sums align, cancel and carry.
    X87Bits near(X87Bits a)
    {
        const uint16_t sign = (bits() & 1) != 0 ? x87SignBit : uint16_t{0};
        const int32_t e = x87BiasedExponentOf(a);
        switch (below(4)) {
        case 0: return any();
        case 1: {
            const int32_t shifted = std::clamp(e + static_cast<int32_t>(below(140)) - 70, 0, 0x7FFE);
            return {shifted == 0 ? bits() >> 1 : significand(), static_cast<uint16_t>(sign | shifted)};
        }
        case 2: return {a.significand + (bits() & 0xF) - 8, static_cast<uint16_t>(sign | e)};
        default: return {a.significand ^ (uint64_t{1} << below(63)), static_cast<uint16_t>(sign | e)};
        }
    }
};

using Binary = X87Bits (*)(X87Bits, X87Bits);
using Unary = X87Bits (*)(X87Bits);

struct BinaryCase {
    const char* name;
    Binary soft;
    Binary hard;
};
constexpr BinaryCase binaryCases[] = {
    {"add", softAdd, hardAdd},
    {"subtract", softSubtract, hardSubtract},
    {"multiply", softMultiply, hardMultiply},
    {"divide", softDivide, hardDivide},
};

struct UnaryCase {
    const char* name;
    Unary soft;
    Unary hard;
};
constexpr UnaryCase unaryCases[] = {
    {"sqrt", softSqrt, hardSqrt},
    {"frndint", softRoundTowardZero, hardRound},
};

TEST_F(SoftX87, ArithmeticOnEveryPairOfSpecialValues)
{
    const std::vector<X87Bits> values = specialValues();
    for (const BinaryCase& c : binaryCases) {
        for (const X87Bits a : values) {
            for (const X87Bits b : values) {
                ASSERT_EQ(hexOf(c.soft(a, b)), hexOf(c.hard(a, b))) << c.name << " " << hexOf(a) << " " << hexOf(b);
            }
        }
    }
    for (const UnaryCase& c : unaryCases) {
        for (const X87Bits a : values) {
            ASSERT_EQ(hexOf(c.soft(a)), hexOf(c.hard(a))) << c.name << " " << hexOf(a);
        }
    }
    for (const X87Bits a : values) {
        for (const X87Bits b : values) {
            ASSERT_EQ(softCompare(a, b), hardCompare(a, b)) << hexOf(a) << " " << hexOf(b);
        }
    }
}

TEST_F(SoftX87, ArithmeticOnRandomOperands)
{
    Operands operands;
    for (int i = 0; i < 400000; ++i) {
        const X87Bits a = operands.any();
        const X87Bits b = operands.near(a);
        for (const BinaryCase& c : binaryCases) {
            ASSERT_EQ(hexOf(c.soft(a, b)), hexOf(c.hard(a, b))) << c.name << " " << hexOf(a) << " " << hexOf(b);
        }
        ASSERT_EQ(softCompare(a, b), hardCompare(a, b)) << hexOf(a) << " " << hexOf(b);
        for (const UnaryCase& c : unaryCases) {
            ASSERT_EQ(hexOf(c.soft(a)), hexOf(c.hard(a))) << c.name << " " << hexOf(a);
        }
    }
}

// fscale with the whole-number scales that x87Pow gives it, and a few beyond the exponent's range.
TEST_F(SoftX87, ScaleByWholeNumbers)
{
    Operands operands;
    const std::vector<X87Bits> values = specialValues();
    for (int i = 0; i < 200000; ++i) {
        const X87Bits a = i < static_cast<int>(values.size()) ? values[static_cast<size_t>(i)] : operands.any();
        const int32_t n = static_cast<int32_t>(operands.below(2 * 16500)) - 16500;
        const X87Bits scale = i % 50 == 0 ? operands.any() : softFromInt32(i % 7 == 0 ? n * 4 : n);
        ASSERT_EQ(hexOf(softScale(a, scale)), hexOf(hardScale(a, scale))) << hexOf(a) << " " << hexOf(scale);
    }
}

TEST_F(SoftX87, ConversionsToIntegersFloatsAndDoubles)
{
    Operands operands;
    std::vector<X87Bits> values = specialValues();
    for (int i = 0; i < 300000; ++i) {
        const uint16_t sign = (i & 1) != 0 ? x87SignBit : uint16_t{0};
        // Around the integers' ranges, float's and double's exponent edges and the fractions of 1.
        constexpr int32_t centres[] = {0x3FFF + 31, 0x3FFF + 63, 0x3FFF - 126 - 24, 0x3FFF + 127, 0x3FFF - 1022 - 53,
                                       0x3FFF + 1023, 0x3FFF, 0x3FFF - 149};
        const int32_t centre = centres[operands.below(8)];
        values.push_back(i % 3 == 0 ? operands.any()
                                    : X87Bits{operands.significand(),
                                              static_cast<uint16_t>(sign | (centre - 30 + static_cast<int32_t>(operands.below(60))))});
    }
    for (const X87Bits a : values) {
        ASSERT_EQ(softTruncToInt32(a), hardTruncToInt32(a)) << hexOf(a);
        ASSERT_EQ(softTruncToInt64(a), hardTruncToInt64(a)) << hexOf(a);
        ASSERT_EQ(std::bit_cast<uint32_t>(softToFloat(a)), hardToFloat(a)) << hexOf(a);
        ASSERT_EQ(std::bit_cast<uint64_t>(softToDouble(a)), hardToDouble(a)) << hexOf(a);
    }
}

TEST_F(SoftX87, ConversionsFromIntegersFloatsAndDoubles)
{
    Operands operands;
    std::vector<uint64_t> patterns = {0, 1, 0x7F800000, 0xFF800000, 0x7F800001, 0x7FC00000, 0x007FFFFF, 0x80000001,
                                      0x7FF0000000000000, 0x7FF0000000000001, 0x7FF8000000000000, 0x000FFFFFFFFFFFFF,
                                      0x8000000000000001, ~uint64_t{0}, 0x8000000000000000, 0x7FFFFFFFFFFFFFFF,
                                      0x80000000, 0x7FFFFFFF, 0xFFFFFFFF80000000};
    for (int i = 0; i < 200000; ++i) {
        const uint64_t b = operands.bits();
        patterns.push_back(i % 4 == 0 ? b >> operands.below(64) : b);
    }
    for (const uint64_t p : patterns) {
        const auto f = static_cast<uint32_t>(p);
        ASSERT_EQ(hexOf(softFromFloat(std::bit_cast<float>(f))), hexOf(hardFromFloat(f))) << std::hex << f;
        ASSERT_EQ(hexOf(softFromDouble(std::bit_cast<double>(p))), hexOf(hardFromDouble(p))) << std::hex << p;
        const auto n = static_cast<int64_t>(p);
        ASSERT_EQ(hexOf(softFromInt64(n)), hexOf(hardFromInt64(n))) << n;
        ASSERT_EQ(hexOf(softFromInt32(static_cast<int32_t>(n))), hexOf(hardFromInt32(static_cast<int32_t>(n)))) << n;
    }
}

// The class the soft build computes with is the same arithmetic, operators and all.
TEST_F(SoftX87, SoftExtendedIsTheSameArithmetic)
{
    const SoftExtended third = SoftExtended{1} / 3;
    EXPECT_EQ(hexOf(third.bits), hexOf(hardDivide(softFromInt32(1), softFromInt32(3))));
    EXPECT_LT(third * 3, SoftExtended{1.0});  // cut toward zero at every step
    EXPECT_EQ(hexOf((SoftExtended{0.1f} - SoftExtended{0.1f}).bits), hexOf(softFromInt32(0)));  // +0
    const SoftExtended nan = SoftExtended{0.0} / 0.0;
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan < SoftExtended{1.0} || nan >= SoftExtended{1.0});
    EXPECT_EQ(SoftExtended{-0.0}, SoftExtended{0.0});
    EXPECT_EQ(static_cast<float>(third), std::bit_cast<float>(hardToFloat(third.bits)));
    EXPECT_EQ(static_cast<double>(third), std::bit_cast<double>(hardToDouble(third.bits)));
}

}  // namespace
