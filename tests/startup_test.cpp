// The shared random generator, the screen defaults and the floating-point mode.
#include <gtest/gtest.h>

#include <cmath>

#include "display/display.h"
#include "fpu/fpu.h"
#include "startup/startup.h"

namespace {

TEST(Random, FirstOutputsFromStateZero)
{
    randomGenerator.state = 0;
    EXPECT_EQ(nextRandom(), 0u);
    EXPECT_EQ(nextRandom(), 29587u);
    // The increment is 12435, not 12345: from state 0 the first state is 12435 itself.
    randomGenerator.state = 0;
    nextRandom();
    EXPECT_EQ(randomGenerator.state, 12435u);
}

TEST(Random, StartUpLeavesTheGeneratorTwoHundredFiftySixDrawsOn)
{
    randomGenerator.state = 0;
    for (int i = 0; i < 256; ++i) {
        nextRandom();
    }
    const uint32_t afterDraws = randomGenerator.state;

    randomGenerator.state = 0;
    screenGeometry.width = 160;
    screenGeometry.height = 100;
    initScreenDefaults();
    EXPECT_EQ(screenGeometry.pixelCount, 16000);
    EXPECT_EQ(randomGenerator.state, afterDraws);
}

TEST(FloatingPoint, TestsRunInTheProgramsMode)
{
    EXPECT_EQ(fpuReadControlWord(), fpuControlWord);
}

TEST(FloatingPoint, ResultsAreCutTowardZero)
{
    volatile long double one = 1.0L;
    volatile long double three = 3.0L;
    // 1/3 cut toward zero times 3 is just below 1; to nearest it would be exactly 1.
    EXPECT_LT(one / three * three, 1.0L);
    volatile float f = static_cast<float>(one / three);
    EXPECT_EQ(f, 0x1.555554p-2f);  // a store to single precision also truncates
}

TEST(FloatingPoint, CosineOfPiIsTheX87sNotTheLibrarys)
{
    const long double piExtended = 3.14159265358979323846264338327950288L;
    EXPECT_EQ(x87Cos(piExtended), -(1.0L - 0x1p-64L));
    EXPECT_EQ(x87Sin(0.0L), 0.0L);
    EXPECT_EQ(x87Sqrt(4.0L), 2.0L);
    EXPECT_EQ(x87Atan2(0.0L, 1.0L), 0.0L);
    EXPECT_EQ(x87Asin(0.0L), 0.0L);
}

// The pair comes back in the right order (the instruction leaves the cosine on top) and close to the
// single instructions' results.
TEST(FloatingPoint, SineAndCosineTogetherAreCloseToEachAlone)
{
    for (const long double x : {0.0L, 0.5L, 1.0L, 2.5L, -3.0L, 6.2L}) {
        long double sine = 0.0L;
        long double cosine = 0.0L;
        x87SinCos(x, sine, cosine);
        EXPECT_NEAR(static_cast<double>(sine), static_cast<double>(x87Sin(x)), 1e-15) << static_cast<double>(x);
        EXPECT_NEAR(static_cast<double>(cosine), static_cast<double>(x87Cos(x)), 1e-15) << static_cast<double>(x);
    }
}

// How the power is formed (fyl2x, f2xm1, fscale) decides its last bits, and those may differ between
// processors: the values are checked to fifteen digits, not to the bit.
TEST(FloatingPoint, PowAgreesWithThePowerFunctionAndIsZeroWithoutABase)
{
    EXPECT_EQ(x87Pow(1.0L, 0.85L), 1.0L);
    EXPECT_NEAR(static_cast<double>(x87Pow(0.5L, 0.85L)), std::pow(0.5, 0.85), 1e-15);
    EXPECT_NEAR(static_cast<double>(x87Pow(8.0L, 1.0L / 3.0L)), 2.0, 1e-15);
    EXPECT_EQ(x87Pow(0.0L, 0.85L), 0.0L);
}

TEST(FloatingPoint, ConversionsTruncateAndGiveTheIndefiniteIntegerOutOfRange)
{
    struct Case {
        long double value;
        int32_t result;
    };
    const Case cases[] = {
        {2.9L, 2}, {-2.9L, -2}, {2147483647.9L, 2147483647}, {-2147483648.9L, INT32_MIN},
        {2147483648.0L, INT32_MIN}, {1e30L, INT32_MIN}, {-1e30L, INT32_MIN},
        {std::numeric_limits<long double>::quiet_NaN(), INT32_MIN},
        {std::numeric_limits<long double>::infinity(), INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncToInt32(c.value), c.result) << static_cast<double>(c.value);
    }
    // Single-precision values take the SSE conversion: the same truncation, the same indefinite value.
    for (const float f : {2.9f, -2.9f, 16777216.0f, -2147483648.0f, 2147483648.0f, 3e38f, -3e38f,
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(truncToInt32(f), truncToInt32(static_cast<long double>(f))) << f;
    }
    EXPECT_EQ(truncToInt64(-3.7L), -3);
    EXPECT_EQ(truncToInt64(1e19L), INT64_MIN);
    EXPECT_EQ(truncToInt64(-9223372036854775808.0L), INT64_MIN);
    EXPECT_EQ(truncToInt64(9223372036854775807.0L), INT64_MAX);  // 2^63 - 1 fits a 64-bit significand
    EXPECT_EQ(truncToInt64(9223372036854775808.0L), INT64_MIN);
}

}  // namespace
