// fpu_soft_support_test.cpp — what both paths of the transcendental functions stand on: the fast
// paths' committed tables are what MPFR makes of them (tools/soft_tables), the exact path's constants,
// computed by its own series, agree with them, and both paths' divisions are exact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "fpu/exact_constants.h"
#include "fpu/fixed128.h"
#include "fpu/natural.h"
#include "fpu/soft_tables.h"

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoftTables, TheCommittedTablesAreTheToolsOutput)
{
    const std::string made = testing::TempDir() + "/soft_tables-" + std::to_string(getpid()) + ".h";
    ASSERT_EQ(std::system((std::string(KRADULF6_SOFT_TABLES) + " " + made).c_str()), 0);
    EXPECT_TRUE(contents(made) == contents(std::string(KRADULF6_SOURCE_DIR) + "/fpu/soft_tables.h"))
        << "fpu/soft_tables.h is not the tool's output: remake it with build/tools/soft_tables/soft_tables";
    std::remove(made.c_str());
}

// |a - b| <= limit for naturals.
bool within(const Natural& a, const Natural& b, uint64_t limit)
{
    const Natural difference = compare(a, b) >= 0 ? subtract(a, b) : subtract(b, a);
    return compare(difference, naturalOf(limit)) <= 0;
}

// The exact path's constants are within 2 of c 2^bits and the tables hold floor(c 2^scale), so the
// two are within 2 at the tables' scales; 2/pi's 260 words (all of 2/pi the fast path reads) at once.
TEST(SoftTables, TheExactPathsConstantsAgreeWithTheTables)
{
    Natural twoOverPi;
    for (size_t k = twoOverPiWords.size(); k-- > 2;) {
        twoOverPi.push_back(twoOverPiWords[k]);
    }
    EXPECT_TRUE(within(twoOverPiScaled(64 * 260), twoOverPi, 2));
    EXPECT_TRUE(within(piScaled(126), naturalOf(piQ126), 2));
    EXPECT_TRUE(within(piScaled(127), shiftLeft(naturalOf(halfPiQ127), 1), 4));
    EXPECT_TRUE(within(ln2Scaled(128), naturalOf(ln2Q128), 2));
    EXPECT_TRUE(within(log2eScaled(127), naturalOf(log2eQ127), 2));
}

// The digits of the divisions' hard cases: the smallest, half the base and the digit below it, the largest.
constexpr uint64_t digits[] = {0, 1, 2, (uint64_t{1} << 63) - 1, uint64_t{1} << 63, ~uint64_t{0}};

Natural randomNatural(std::mt19937_64& random, size_t limbs)
{
    Natural n;
    for (size_t i = 0; i < limbs; ++i) {
        n.push_back(random() >> (random() % 2 == 0 ? 0 : random() % 64));
    }
    while (!n.empty() && n.back() == 0) {
        n.pop_back();
    }
    return n;
}

bool isFloorQuotient(const Natural& q, const Natural& a, const Natural& b)
{
    const Natural product = multiply(q, b);
    return compare(product, a) <= 0 && compare(add(product, b), a) > 0;
}

// q = floor(a / b) exactly when q b <= a < (q + 1) b: for random divisors of one to five limbs, and
// for every number of four limbs and divisor of three made of the digits 0, 1, 2, 2^63 - 1, 2^63 and
// 2^64 - 1, among which are the rare ones whose digit estimate is still one too large after its
// correction by the divisor's second digit (the long division adds the divisor back for them).
TEST(SoftTables, TheExactPathsLongDivisionIsExact)
{
    for (const uint64_t a0 : digits) {
        for (const uint64_t a1 : digits) {
            for (const uint64_t a2 : digits) {
                for (const uint64_t a3 : digits) {
                    for (const uint64_t b0 : digits) {
                        for (const uint64_t b1 : digits) {
                            for (const uint64_t b2 : {uint64_t{1} << 63, ~uint64_t{0}}) {
                                Natural a{a0, a1, a2, a3};
                                while (!a.empty() && a.back() == 0) {
                                    a.pop_back();
                                }
                                const Natural b{b0, b1, b2};
                                ASSERT_TRUE(isFloorQuotient(divide(a, b), a, b));
                            }
                        }
                    }
                }
            }
        }
    }
    std::mt19937_64 random(3);
    for (int i = 0; i < 20000; ++i) {
        Natural b = randomNatural(random, 1 + random() % 5);
        if (b.empty()) {
            continue;
        }
        if (i % 4 == 0) {
            b.back() = ~uint64_t{0} >> (random() % 8);  // a top digit near the base
        }
        const Natural a = randomNatural(random, b.size() + random() % 6);
        ASSERT_TRUE(isFloorQuotient(divide(a, b), a, b)) << i;
    }
}

// The fast path's quotient of fractions floor(a 2^128 / d), a < d, d >= 2^127, against the long
// division, for the same kind of digits and at random.
TEST(SoftTables, TheFastPathsDivisionIsExact)
{
    std::mt19937_64 random(5);
    const auto check = [](u128 a, u128 d) {
        const Natural exact = divide(shiftLeft(naturalOf(a), 128), naturalOf(d));
        ASSERT_EQ(compare(naturalOf(divideFraction(a, d)), exact), 0)
            << std::hex << high64(a) << ":" << low64(a) << " / " << high64(d) << ":" << low64(d);
    };
    for (const uint64_t a1 : digits) {
        for (const uint64_t a0 : digits) {
            for (const uint64_t d1 : {uint64_t{1} << 63, (uint64_t{1} << 63) + 1, ~uint64_t{0} - 1, ~uint64_t{0}}) {
                for (const uint64_t d0 : digits) {
                    const u128 a = makeU128(a1, a0);
                    const u128 d = makeU128(d1, d0);
                    if (a < d) {
                        check(a, d);
                    }
                }
            }
        }
    }
    for (int i = 0; i < 100000; ++i) {
        const u128 d = makeU128(random() | uint64_t{1} << 63, random());
        const u128 a = makeU128(random(), random()) % d;
        check(a, d);
    }
}

}  // namespace
