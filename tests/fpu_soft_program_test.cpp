// fpu_soft_program_test.cpp — every argument the program's textures and show pass to the x87's
// transcendental instructions (an instrumented run of the x87 build: the textures, 100 s at 60 frames/s
// and 600 s at 10 frames/s, each distinct argument once; for sin, whose 4.26 million would not fit,
// the textures', the 100 s's and every sixteenth of the rest), each soft result equal to MPFR's
// exact value cut toward zero.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/soft_functions_fixture.h"
#include "tests/x87_files.h"

namespace {

struct ProgramSet {
    Function f;
    const char* file;
    size_t count;
};

void PrintTo(const ProgramSet& set, std::ostream* out)
{
    *out << set.file;
}

class ProgramArguments : public testing::TestWithParam<ProgramSet> {};

TEST_P(ProgramArguments, AreTheExactValuesCut)
{
    const ProgramSet set = GetParam();
    const std::string path = std::string(KRADULF6_TEST_DATA) + "/" + set.file;
    Mismatches mismatches;
    size_t count = 0;
    if (set.f == Function::atan2 || set.f == Function::yl2x) {
        for (const auto& [a, b] : readX87File<2>(path)) {
            mismatches.check(set.f, a, b);
            ++count;
        }
    } else {
        for (const auto& [a] : readX87File<1>(path)) {
            mismatches.check(set.f, a, {});
            ++count;
        }
    }
    EXPECT_EQ(count, set.count) << path;
    EXPECT_EQ(mismatches.count, 0);
}

INSTANTIATE_TEST_SUITE_P(SoftFunctions, ProgramArguments,
                         testing::Values(ProgramSet{Function::sin, "program_sin.bin.gz", 1'735'905},
                                         ProgramSet{Function::cos, "program_cos.bin.gz", 151'300},
                                         ProgramSet{Function::atan2, "program_atan2.bin.gz", 70'846},
                                         ProgramSet{Function::yl2x, "program_yl2x.bin.gz", 256},
                                         ProgramSet{Function::exp2m1, "program_f2xm1.bin.gz", 256}),
                         [](const testing::TestParamInfo<ProgramSet>& p) { return std::string(nameOf(p.param.f)); });

}  // namespace
