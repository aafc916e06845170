// The program's arithmetic as the core uses it (fpu/fpu.h): the thread's mode, results cut toward zero,
// the x87's instructions by name and the conversions that give the indefinite integer out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fpu/fpu.h"

namespace {

TEST(FloatingPoint, TestsRunInTheProgramsMode)
{
    EXPECT_EQ(fpuReadControlWord(), fpuControlWord);
}

TEST(FloatingPoint, ResultsAreCutTowardZero)
{
    volatile int32_t oneAtRunTime = 1;  // nothing folded at compile time, in another rounding mode
    volatile int32_t threeAtRunTime = 3;
    const Extended one = oneAtRunTime;
    const Extended three = threeAtRunTime;
    // 1/3 cut toward zero times 3 is just below 1; to nearest it would be exactly 1.
    EXPECT_LT(one / three * three, Extended{1.0});
    volatile float f = static_cast<float>(one / three);
    EXPECT_EQ(f, 0x1.555554p-2f);  // a store to single precision also truncates
}

TEST(FloatingPoint, CosineOfPiIsTheX87sNotTheLibrarys)
{
    const Extended piExtended = extendedOf({0xC90FDAA22168C235, 0x4000});  // the extended value nearest to pi
    EXPECT_EQ(x87Cos(piExtended), -(Extended{1.0} - Extended{0x1p-64}));
    EXPECT_EQ(x87Sin(Extended{0.0}), Extended{0.0});
    EXPECT_EQ(x87Sqrt(Extended{4.0}), Extended{2.0});
    EXPECT_EQ(x87Atan2(Extended{0.0}, Extended{1.0}), Extended{0.0});
    EXPECT_EQ(x87Asin(Extended{0.0}), Extended{0.0});
}

// The pair comes back in the right order (the instruction leaves the cosine on top) and close to the
// single instructions' results.
TEST(FloatingPoint, SineAndCosineTogetherAreCloseToEachAlone)
{
    for (const Extended x : {Extended{0.0}, Extended{0.5}, Extended{1.0}, Extended{2.5}, -Extended{3.0}, Extended{6.2}}) {
        Extended sine = Extended{0.0};
        Extended cosine = Extended{0.0};
        x87SinCos(x, sine, cosine);
        EXPECT_NEAR(static_cast<double>(sine), static_cast<double>(x87Sin(x)), 1e-15) << static_cast<double>(x);
        EXPECT_NEAR(static_cast<double>(cosine), static_cast<double>(x87Cos(x)), 1e-15) << static_cast<double>(x);
    }
}

// How the power is formed (fyl2x, f2xm1, fscale) decides its last bits, and those may differ between
// processors: the values are checked to fifteen digits, not to the bit.
TEST(FloatingPoint, PowAgreesWithThePowerFunctionAndIsZeroWithoutABase)
{
    EXPECT_EQ(x87Pow(Extended{1.0}, Extended{0.85}), Extended{1.0});
    EXPECT_NEAR(static_cast<double>(x87Pow(Extended{0.5}, Extended{0.85})), std::pow(0.5, 0.85), 1e-15);
    EXPECT_NEAR(static_cast<double>(x87Pow(Extended{8.0}, Extended{1.0} / Extended{3.0})), 2.0, 1e-15);
    EXPECT_EQ(x87Pow(Extended{0.0}, Extended{0.85}), Extended{0.0});
}

TEST(FloatingPoint, ConversionsTruncateAndGiveTheIndefiniteIntegerOutOfRange)
{
    struct Case {
        Extended value;
        int32_t result;
    };
    const Case cases[] = {
        {Extended{2.9}, 2}, {-Extended{2.9}, -2}, {Extended{2147483647.9}, 2147483647}, {-Extended{2147483648.9}, INT32_MIN},
        {Extended{2147483648.0}, INT32_MIN}, {Extended{1e30}, INT32_MIN}, {-Extended{1e30}, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncToInt32(c.value), c.result) << static_cast<double>(c.value);
    }
    // Single-precision values take the SSE conversion: the same truncation, the same indefinite value.
    for (const float f : {2.9f, -2.9f, 16777216.0f, -2147483648.0f, 2147483648.0f, 3e38f, -3e38f,
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(truncToInt32(f), truncToInt32(static_cast<Extended>(f))) << f;
    }
    EXPECT_EQ(truncToInt64(-Extended{3.7}), -3);
    EXPECT_EQ(truncToInt64(Extended{1e19}), INT64_MIN);
    EXPECT_EQ(truncToInt64(-Extended{9223372036854775808.0}), INT64_MIN);
    EXPECT_EQ(truncToInt64(static_cast<Extended>(INT64_MAX)), INT64_MAX);  // 2^63 - 1 fits a 64-bit significand
    EXPECT_EQ(truncToInt64(Extended{9223372036854775808.0}), INT64_MIN);
}

}  // namespace
