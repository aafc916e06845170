// fpu_soft_functions_test.cpp — the software x87's sin, cos, atan2, y log2 x and 2^x - 1 against the
// exact value cut toward zero (MPFR): special operands as the x87 gives them, each function's edge
// cases, the arguments nearest a multiple of pi/2 in every binade, and each path on its own, its
// answers and its error bound.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "fpu/soft_functions.h"
#include "fpu/soft_paths.h"
#include "tests/soft_functions_fixture.h"
#include "tests/soft_oracle.h"
#include "tests/x87_files.h"

namespace {

constexpr X87Bits v(uint16_t signExponent, uint64_t significand)
{
    return {significand, signExponent};
}

constexpr X87Bits negative(X87Bits x)
{
    return {x.significand, static_cast<uint16_t>(x.signExponent ^ x87SignBit)};
}

// 2^e, and m * 2^e for a whole m below 2^63.
constexpr X87Bits power(int e)
{
    return v(static_cast<uint16_t>(e + x87ExponentBias), x87IntegerBit);
}

constexpr X87Bits whole(uint64_t m, int e = 0)
{
    const int zeros = std::countl_zero(m);
    return v(static_cast<uint16_t>(63 - zeros + e + x87ExponentBias), m << zeros);
}

constexpr X87Bits zero = v(0, 0);
constexpr X87Bits one = power(0);
constexpr X87Bits infinity = v(0x7FFF, x87IntegerBit);
constexpr X87Bits largest = v(0x7FFE, ~uint64_t{0});
constexpr X87Bits smallestNormal = v(1, x87IntegerBit);
constexpr X87Bits smallestDenormal = v(0, 1);
constexpr X87Bits largestDenormal = v(0, x87IntegerBit - 1);
constexpr X87Bits quietA = v(0x7FFF, 0xC000000000000001);
constexpr X87Bits quietB = v(0xFFFF, 0xC000000000000002);
constexpr X87Bits signallingA = v(0x7FFF, 0x8000000000000001);
constexpr X87Bits signallingB = v(0xFFFF, 0x8000000000000005);
constexpr X87Bits unnormal = v(0x3FFF, 0x4000000000000000);
constexpr X87Bits pseudoInfinity = v(0x7FFF, 0);
constexpr X87Bits pseudoNaN = v(0x7FFF, 0x4000000000000001);
constexpr X87Bits pseudoDenormal = v(0, x87IntegerBit);
constexpr X87Bits pi = v(0x4000, 0xC90FDAA22168C234);
constexpr X87Bits halfPi = v(0x3FFF, 0xC90FDAA22168C234);
constexpr X87Bits quarterPi = v(0x3FFE, 0xC90FDAA22168C234);
constexpr X87Bits threeQuarterPi = v(0x4000, 0x96CBE3F9990E91A7);
constexpr X87Bits justBelowOne = v(0x3FFE, ~uint64_t{0});

struct SpecialCase {
    Function f;
    X87Bits a;
    X87Bits b;
    X87Bits expected;
};

// Operands whose results are no cut: NaNs, infinities, zeros, invalid operations and encodings, the
// angles of the axes.  The NaN rules and fyl2x's table are this machine's x87's (a NaN beats an
// invalid operation; of two, a quiet one beats a signalling one, then the larger significand, then
// the positive sign).
const std::vector<SpecialCase> specialCases = {
    {Function::sin, quietA, {}, quietA},
    {Function::sin, signallingB, {}, v(0xFFFF, 0xC000000000000005)},
    {Function::sin, infinity, {}, x87Indefinite},
    {Function::sin, negative(infinity), {}, x87Indefinite},
    {Function::sin, zero, {}, zero},
    {Function::sin, negative(zero), {}, negative(zero)},
    {Function::sin, unnormal, {}, x87Indefinite},
    {Function::sin, pseudoInfinity, {}, x87Indefinite},
    {Function::sin, pseudoNaN, {}, x87Indefinite},
    {Function::sin, pseudoDenormal, {}, largestDenormal},  // 2^-16382, just above its sine
    {Function::sin, smallestDenormal, {}, zero},
    {Function::sin, negative(smallestDenormal), {}, negative(zero)},
    {Function::cos, quietB, {}, quietB},
    {Function::cos, signallingA, {}, v(0x7FFF, 0xC000000000000001)},
    {Function::cos, infinity, {}, x87Indefinite},
    {Function::cos, negative(infinity), {}, x87Indefinite},
    {Function::cos, zero, {}, one},
    {Function::cos, negative(zero), {}, one},
    {Function::cos, unnormal, {}, x87Indefinite},
    {Function::cos, smallestDenormal, {}, justBelowOne},
    {Function::atan2, quietA, quietB, quietB},
    {Function::atan2, quietA, negative(quietA), quietA},
    {Function::atan2, negative(quietA), quietA, quietA},
    {Function::atan2, signallingB, quietA, quietA},
    {Function::atan2, quietA, signallingB, quietA},
    {Function::atan2, signallingA, signallingB, v(0xFFFF, 0xC000000000000005)},
    {Function::atan2, signallingA, one, v(0x7FFF, 0xC000000000000001)},
    {Function::atan2, unnormal, quietA, x87Indefinite},
    {Function::atan2, one, pseudoNaN, x87Indefinite},
    {Function::atan2, zero, zero, zero},
    {Function::atan2, negative(zero), zero, negative(zero)},
    {Function::atan2, zero, negative(zero), pi},
    {Function::atan2, negative(zero), negative(zero), negative(pi)},
    {Function::atan2, zero, one, zero},
    {Function::atan2, negative(zero), negative(one), negative(pi)},
    {Function::atan2, zero, infinity, zero},
    {Function::atan2, zero, negative(infinity), pi},
    {Function::atan2, one, zero, halfPi},
    {Function::atan2, negative(one), negative(zero), negative(halfPi)},
    {Function::atan2, infinity, infinity, quarterPi},
    {Function::atan2, negative(infinity), infinity, negative(quarterPi)},
    {Function::atan2, infinity, negative(infinity), threeQuarterPi},
    {Function::atan2, negative(infinity), negative(infinity), negative(threeQuarterPi)},
    {Function::atan2, infinity, whole(5), halfPi},
    {Function::atan2, negative(infinity), negative(zero), negative(halfPi)},
    {Function::atan2, whole(3), infinity, zero},
    {Function::atan2, negative(whole(3)), infinity, negative(zero)},
    {Function::atan2, whole(3), negative(infinity), pi},
    {Function::atan2, negative(whole(3)), negative(infinity), negative(pi)},
    {Function::yl2x, quietA, quietB, quietB},
    {Function::yl2x, quietA, negative(quietA), quietA},
    {Function::yl2x, signallingB, quietA, quietA},
    {Function::yl2x, negative(one), quietA, quietA},
    {Function::yl2x, unnormal, quietA, x87Indefinite},
    {Function::yl2x, one, unnormal, x87Indefinite},
    {Function::yl2x, zero, zero, x87Indefinite},
    {Function::yl2x, negative(zero), one, negative(infinity)},
    {Function::yl2x, zero, negative(whole(2)), infinity},
    {Function::yl2x, zero, negative(infinity), infinity},
    {Function::yl2x, zero, infinity, negative(infinity)},
    {Function::yl2x, one, negative(whole(2)), negative(zero)},
    {Function::yl2x, one, whole(2), zero},
    {Function::yl2x, one, zero, zero},
    {Function::yl2x, one, negative(zero), negative(zero)},
    {Function::yl2x, one, infinity, x87Indefinite},
    {Function::yl2x, infinity, zero, x87Indefinite},
    {Function::yl2x, infinity, negative(whole(3)), negative(infinity)},
    {Function::yl2x, infinity, whole(3), infinity},
    {Function::yl2x, infinity, infinity, infinity},
    {Function::yl2x, power(-1), infinity, negative(infinity)},
    {Function::yl2x, power(-1), negative(infinity), infinity},
    {Function::yl2x, whole(2), infinity, infinity},
    {Function::yl2x, whole(2), negative(infinity), negative(infinity)},
    {Function::yl2x, negative(infinity), one, x87Indefinite},
    {Function::yl2x, negative(power(-1)), zero, x87Indefinite},
    {Function::yl2x, power(-1), zero, negative(zero)},
    {Function::yl2x, whole(2), negative(zero), negative(zero)},
    {Function::yl2x, power(-1), negative(zero), zero},
    {Function::yl2x, whole(8), whole(3), whole(9)},
    {Function::yl2x, power(-3), whole(3), negative(whole(9))},
    {Function::exp2m1, quietA, {}, quietA},
    {Function::exp2m1, signallingB, {}, v(0xFFFF, 0xC000000000000005)},
    {Function::exp2m1, infinity, {}, infinity},
    {Function::exp2m1, negative(infinity), {}, negative(one)},
    {Function::exp2m1, zero, {}, zero},
    {Function::exp2m1, negative(zero), {}, negative(zero)},
    {Function::exp2m1, unnormal, {}, x87Indefinite},
    {Function::exp2m1, one, {}, one},
    {Function::exp2m1, negative(one), {}, negative(power(-1))},
    {Function::exp2m1, whole(2), {}, whole(3)},
    {Function::exp2m1, whole(64), {}, v(0x3FFF + 63, ~uint64_t{0})},
    {Function::exp2m1, whole(65), {}, v(0x3FFF + 64, ~uint64_t{0})},
    {Function::exp2m1, negative(whole(64)), {}, negative(justBelowOne)},
    {Function::exp2m1, negative(whole(100)), {}, negative(justBelowOne)},
    {Function::exp2m1, whole(16384), {}, largest},
    {Function::exp2m1, largest, {}, largest},
    {Function::exp2m1, negative(largest), {}, negative(justBelowOne)},
};

TEST(SoftFunctions, SpecialOperandsGiveTheX87sResults)
{
    for (const SpecialCase& c : specialCases) {
        EXPECT_EQ(hexOf(soft(c.f, c.a, c.b)), hexOf(c.expected)) << call(c.f, c.a, c.b);
    }
}

// The angles of the axes and of infinity are the exact angles cut, as MPFR's atan2 gives them.
TEST(SoftFunctions, TheAnglesOfTheAxesAreTheExactAnglesCut)
{
    EXPECT_EQ(hexOf(pi), hexOf(oracleAtan2(zero, negative(one))));
    EXPECT_EQ(hexOf(halfPi), hexOf(oracleAtan2(one, zero)));
    EXPECT_EQ(hexOf(quarterPi), hexOf(oracleAtan2(infinity, infinity)));
    EXPECT_EQ(hexOf(threeQuarterPi), hexOf(oracleAtan2(infinity, negative(infinity))));
}

struct EdgeCase {
    Function f;
    X87Bits a;
    X87Bits b;
};

std::vector<EdgeCase> edgeCases()
{
    std::vector<EdgeCase> cases;
    // Each with both signs: of the argument, of y for y log2 x (whose x < 0 is invalid).
    const auto both = [&](Function f, X87Bits a, X87Bits b = {}) {
        cases.push_back({f, a, b});
        cases.push_back(f == Function::yl2x ? EdgeCase{f, a, negative(b)} : EdgeCase{f, negative(a), b});
    };
    // The neighbours of a positive normal value, `units` steps up or down the grid.
    const auto next = [](X87Bits x, int64_t units) {
        for (; units > 0; --units) {
            x = x.significand == ~uint64_t{0} ? X87Bits{x87IntegerBit, static_cast<uint16_t>(x.signExponent + 1)}
                                              : X87Bits{x.significand + 1, x.signExponent};
        }
        for (; units < 0; ++units) {
            x = x.significand == x87IntegerBit ? X87Bits{~uint64_t{0}, static_cast<uint16_t>(x.signExponent - 1)}
                                               : X87Bits{x.significand - 1, x.signExponent};
        }
        return x;
    };
    // sin and cos: the tiny values on both sides of 2^-32, the denormals, pi/4 where the reduction
    // starts, multiples of pi/2 and their neighbours, 2^20, 2^63 (the x87's limit), the largest.
    std::vector<X87Bits> trig = {smallestDenormal, largestDenormal,  v(0, 0x0123456789ABCDEF), smallestNormal,
                                 pseudoDenormal,   power(-33),       next(power(-33), 1),     v(0x3FFF - 33, ~uint64_t{0}),
                                 power(-32),       power(-31),       power(-30),              whole(3, -32),
                                 whole(6, -30),    power(-2),        v(0x3FFD, ~uint64_t{0}), power(-1),
                                 quarterPi,        next(quarterPi, 1), next(quarterPi, -1),   one,
                                 whole(1601),      power(20),        next(power(20), 1),      v(0x3FFF + 19, ~uint64_t{0}),
                                 power(63),        power(64),        power(1000),             largest,
                                 v(0x7FFE, x87IntegerBit),           v(0x5000, 0xDEADBEEFCAFEF00D)};
    for (const uint32_t k : {1u, 2u, 3u, 4u, 5u, 100u, 1000u, 65535u, 1u << 19, (1u << 20) - 1, 1u << 20}) {
        const X87Bits m = oracleHalfPiMultiple(k);
        for (const int64_t d : {-2, -1, 0, 1, 2}) {
            trig.push_back(next(m, d));
        }
    }
    for (const X87Bits x : trig) {
        both(Function::sin, x);
        both(Function::cos, x);
    }
    // atan2: every quadrant and the angle table's points, t near 1 and 1/2, ratios that underflow.
    const std::vector<std::pair<X87Bits, X87Bits>> angles = {
        {one, one},        {one, whole(2)},      {whole(2), one},       {next(one, 1), one},
        {one, next(one, 1)}, {whole(3), whole(192)}, {next(whole(3), 1), whole(192)}, {whole(1), whole(128)},
        {next(whole(1), -1), whole(128)}, {whole(65), whole(64)}, {whole(63), whole(64)}, {smallestDenormal, one},
        {one, smallestDenormal}, {smallestDenormal, largest}, {largest, smallestDenormal}, {largest, largest},
        {smallestNormal, largestDenormal}, {power(-16000), power(100)}, {whole(3, -20), one}, {whole(3, -31), one},
        {power(1), next(power(2), -1)}, {next(power(1), 1), power(2)},
        // Ratios below 2^-32 that the grid holds exactly, whose angle is the step below them, and their
        // neighbours: at that bound, far below it, among the denormals (found by the fuzz target), and
        // a ratio of the same size that is no point of the grid.
        {power(-33), one}, {power(-32), one}, {next(power(-33), 1), one}, {whole(3, -40), whole(3)},
        {whole(3, -40), whole(7)}, {v(0x1FC7, 0xFF2D27FF7B0100CA), power(-12)}, {v(0, 0xA7240000BB111100), one},
        {v(0, 0x20), power(-12)}, {pseudoDenormal, one}, {smallestDenormal, power(-12)}};
    for (const auto& [y, x] : angles) {
        both(Function::atan2, y, x);
        both(Function::atan2, y, negative(x));
    }
    // y log2 x: x near 1, powers of two (exactly y k), sqrt(2) where the reduction turns, the
    // denormals and the largest, y overflowing and underflowing.
    const std::vector<X87Bits> logArguments = {next(one, 1),   justBelowOne,        next(justBelowOne, -1), power(1),
                                               power(-16382),  smallestDenormal,    largestDenormal,        largest,
                                               v(0x3FFF, 13043817825332782212u),   v(0x3FFF, 13043817825332782213u),
                                               v(0x3FFE, 13043817825332782212u),   v(0x3FFE, 13043817825332782213u),
                                               whole(3),       whole(127, -7),      whole(129, -7),         power(-1)};
    for (const X87Bits x : logArguments) {
        for (const X87Bits y : {one, whole(3), largest, smallestDenormal, whole(7, -9)}) {
            both(Function::yl2x, x, y);
        }
    }
    // 2^x - 1: the x87's domain's ends, the table's ends at 1/128, tiny and denormal x, near the
    // whole numbers and near -64 and 16384, where the answers become constants.
    const std::vector<X87Bits> exponents = {next(one, 1),         justBelowOne,        power(-7),      next(power(-7), 1),
                                            v(0x3FF7, ~uint64_t{0}), power(-8),        power(-1),      power(-40),
                                            smallestDenormal,     largestDenormal,     smallestNormal, next(whole(2), 1),
                                            next(whole(64), -1),  next(whole(64), 1),  next(whole(16384), -1),
                                            next(whole(16383), 1), whole(3, -1),       v(0x3FFF + 5, ~uint64_t{0})};
    for (const X87Bits x : exponents) {
        both(Function::exp2m1, x);
    }
    return cases;
}

TEST(SoftFunctions, EdgeCasesAreTheExactValuesCut)
{
    for (const EdgeCase& c : edgeCases()) {
        EXPECT_EQ(hexOf(soft(c.f, c.a, c.b)), hexOf(oracle(c.f, c.a, c.b))) << call(c.f, c.a, c.b);
    }
}

// The argument nearest a multiple of pi/2 in every binade up to the largest (tools/reduction_cases):
// the reduction's deepest cancellations, to 2^-76 of a quarter turn.
TEST(SoftFunctions, ArgumentsNearestMultiplesOfHalfPi)
{
    const auto cases = readX87File<1>(std::string(KRADULF6_TEST_DATA) + "/reduction_cases.bin.gz");
    ASSERT_GT(cases.size(), 10000u);
    Mismatches mismatches;
    for (const auto& [x] : cases) {
        for (const Function f : {Function::sin, Function::cos}) {
            mismatches.check(f, x, {});
        }
    }
    EXPECT_EQ(mismatches.count, 0);
}

bool fastDecides(const FastStep& s)
{
    if (std::holds_alternative<X87Bits>(s)) {
        return true;
    }
    const Approximation* a = std::get_if<Approximation>(&s);
    return a != nullptr && cutOf(*a).has_value();
}

// cos x = 1 - x^2/2 + x^4/24 for x = 2^-30 and 2^-31: the first two terms are a point of the grid and
// the third lies below the fast path's error bound, so only the exact path can cut them.
TEST(SoftFunctions, CosinesJustAboveAGridPointTakeTheExactPath)
{
    for (const X87Bits x : {power(-30), power(-31), negative(power(-31))}) {
        EXPECT_FALSE(fastDecides(sinCosFastStep(readOperand(x), true))) << hexOf(x);
        EXPECT_EQ(hexOf(softCos(x)), hexOf(oracleCos(x))) << hexOf(x);
    }
}

// Of `count` random arguments of f, those that reach its two paths: check(x, y, a, b), a and b the
// operands read.
template <typename Check>
void forArgumentsReachingThePaths(Random& random, Function f, int count, Check check)
{
    for (int i = 0; i < count; ++i) {
        const auto [x, y] = randomArguments(f, random);
        const Operand a = readOperand(x);
        const Operand b = readOperand(y);
        if (reachesThePaths(f, a, b)) {
            check(x, y, a, b);
        }
    }
}

// The exact path on its own, from its first precision, for random arguments of each function.
TEST(SoftPaths, TheExactPathAloneGivesTheExactCut)
{
    Random random(7);
    for (const Function f : allFunctions) {
        forArgumentsReachingThePaths(random, f, 20000, [&](X87Bits x, X87Bits y, const Operand& a, const Operand& b) {
            EXPECT_EQ(hexOf(exactCut([&](int64_t bits) { return exactStep(f, a, b, bits); })), hexOf(oracle(f, x, y)))
                << call(f, x, y);
        });
    }
}

// |approximation - exact| within its error bound, the exact value from MPFR with 200 bits more than
// the approximation's; the largest share of a bound used is printed.
double unitsFrom(Function f, X87Bits x, X87Bits y, const uint64_t* mantissa, int limbs, int64_t exponent,
                 bool isNegative)
{
    return unitsFromExact(f, x, y, isNegative, mantissa, limbs, exponent, 64L * limbs + 200);
}

TEST(SoftPaths, TheFastPathsErrorBoundsHold)
{
    Random random(11);
    for (const Function f : allFunctions) {
        double largestShare = 0;
        forArgumentsReachingThePaths(random, f, 20000, [&](X87Bits x, X87Bits y, const Operand& a, const Operand& b) {
            const FastStep s = fastStep(f, a, b);
            if (const Approximation* p = std::get_if<Approximation>(&s)) {
                const uint64_t limbs[2] = {low64(p->mantissa), high64(p->mantissa)};
                const double units = unitsFrom(f, x, y, limbs, 2, p->exponent, p->negative);
                EXPECT_LE(units, static_cast<double>(p->error)) << call(f, x, y);
                largestShare = std::max(largestShare, units / static_cast<double>(p->error));
            }
        });
        std::printf("fast %s: at most %.3f of the error bound\n", nameOf(f), largestShare);
    }
}

TEST(SoftPaths, TheExactPathsErrorBoundsHold)
{
    Random random(13);
    for (const Function f : allFunctions) {
        double largestShare = 0;
        forArgumentsReachingThePaths(random, f, 300, [&](X87Bits x, X87Bits y, const Operand& a, const Operand& b) {
            for (const int64_t bits : {256, 1024}) {
                const ExactStep s = exactStep(f, a, b, bits);
                if (const ExactApproximation* p = std::get_if<ExactApproximation>(&s)) {
                    const double units = unitsFrom(f, x, y, p->mantissa.data(), static_cast<int>(p->mantissa.size()),
                                                   p->exponent, p->negative);
                    EXPECT_LE(units, static_cast<double>(p->error)) << call(f, x, y) << " at " << bits << " bits";
                    largestShare = std::max(largestShare, units / static_cast<double>(p->error));
                }
            }
        });
        std::printf("exact %s: at most %.3f of the error bound\n", nameOf(f), largestShare);
    }
}

}  // namespace
