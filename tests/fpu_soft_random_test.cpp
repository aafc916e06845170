// fpu_soft_random_test.cpp — ten million random arguments for each of the software x87's
// transcendental functions (tests/soft_arguments.h: the program's ranges and far beyond), each result
// equal to MPFR's exact value cut toward zero.  Ten shards of a million per function, so ctest runs
// them side by side; sin and cos share their arguments, which MPFR takes in one call.  Under the
// sanitizers, which watch each path's memory and arithmetic rather than its answers, and in the soft
// build, which compiles the same functions as the x87 build, a tenth (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include "tests/soft_functions_fixture.h"

namespace {

constexpr int argumentsPerShard = 1'000'000 / KRADULF6_RANDOM_SHARE;

class TenMillionArguments : public testing::TestWithParam<int> {
protected:
    static void checkShard(Function f)
    {
        Random random(static_cast<uint64_t>(GetParam()) * 1'000'003 + static_cast<uint64_t>(f) * 17 + 1);
        Mismatches mismatches;
        for (int i = 0; i < argumentsPerShard; ++i) {
            const auto [a, b] = randomArguments(f, random);
            mismatches.check(f, a, b);
        }
        EXPECT_EQ(mismatches.count, 0);
    }
};

TEST_P(TenMillionArguments, SinAndCos)
{
    Random random(static_cast<uint64_t>(GetParam()) * 1'000'003 + 1);
    Mismatches sines;
    Mismatches cosines;
    for (int i = 0; i < argumentsPerShard; ++i) {
        const X87Bits x = randomSinCosArgument(random);
        const SineAndCosine exact = oracleSinCos(x);
        sines.compare(Function::sin, x, {}, exact.sine);
        cosines.compare(Function::cos, x, {}, exact.cosine);
    }
    EXPECT_EQ(sines.count, 0);
    EXPECT_EQ(cosines.count, 0);
}

TEST_P(TenMillionArguments, Atan2)
{
    checkShard(Function::atan2);
}

TEST_P(TenMillionArguments, Yl2x)
{
    checkShard(Function::yl2x);
}

TEST_P(TenMillionArguments, F2xm1)
{
    checkShard(Function::exp2m1);
}

INSTANTIATE_TEST_SUITE_P(SoftFunctions, TenMillionArguments, testing::Range(0, 10));

}  // namespace
