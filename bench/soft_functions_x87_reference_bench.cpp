// soft_functions_x87_reference_bench.cpp — how often this machine's x87 instructions (fsin, fcos,
// fpatan, fyl2x and f2xm1 under the intro's control word) differ from the exact value cut toward zero,
// which the soft functions give (the tests hold them to MPFR): on every argument of the program's own
// sets and on random arguments in given ranges.  A measurement, not a check: the counters say what
// share differs, how much of that lies farther from zero, and by how many steps of the grid at most.
// One pass each.  Built on x86 only.
//   build/bench/kradulf6_bench --benchmark_filter=X87
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fpu/soft_functions.h"
#include "tests/soft_functions_fixture.h"
#include "tests/x87_files.h"
#include "tests/x87_instructions.h"

namespace {

// The instruction itself (under the control word its caller sets), its operands in the soft
// functions' order.
X87Bits x87(Function f, X87Bits a, X87Bits b)
{
    switch (f) {
    case Function::sin: return hardSin(a);
    case Function::cos: return hardCos(a);
    case Function::atan2: return hardAtan2(a, b);
    case Function::yl2x: return hardYl2x(a, b);
    case Function::exp2m1: return hard2xm1(a);
    }
    return {};
}

// A finite value's place on the grid, counting up from zero: steps between two values of one sign.
u128 gridIndex(X87Bits v)
{
    const uint16_t biased = x87BiasedExponentOf(v);
    return biased == 0 ? v.significand : static_cast<u128>(biased) << 63 | (v.significand & ~x87IntegerBit);
}

struct Tally {
    int64_t arguments = 0;
    int64_t differing = 0;
    int64_t awayFromZero = 0;  // the x87's result farther from zero than the exact cut
    u128 largestSteps = 0;
};

void compare(Tally& tally, Function f, X87Bits a, X87Bits b)
{
    const X87Bits exact = soft(f, a, b);
    const X87Bits got = x87(f, a, b);
    ++tally.arguments;
    if (got == exact) {
        return;
    }
    ++tally.differing;
    if (x87SignOf(got) != x87SignOf(exact)) {
        tally.largestSteps = ~u128{0};
        return;
    }
    const u128 g = gridIndex(got);
    const u128 e = gridIndex(exact);
    tally.awayFromZero += g > e ? 1 : 0;
    tally.largestSteps = std::max(tally.largestSteps, g > e ? g - e : e - g);
}

void reportTally(benchmark::State& state, const Tally& tally)
{
    state.counters["arguments"] = static_cast<double>(tally.arguments);
    state.counters["differ %"] = 100.0 * static_cast<double>(tally.differing) / static_cast<double>(tally.arguments);
    state.counters["away from zero %"] =
        100.0 * static_cast<double>(tally.awayFromZero) / static_cast<double>(std::max<int64_t>(tally.differing, 1));
    state.counters["most steps"] = static_cast<double>(tally.largestSteps);
}

void programSet(benchmark::State& state, Function f, const char* file)
{
    const IntroControlWord word;
    const std::string path = std::string(KRADULF6_TEST_DATA) + "/" + file;
    Tally tally;
    for (auto _ : state) {
        if (f == Function::atan2 || f == Function::yl2x) {
            for (const auto& [a, b] : readX87File<2>(path)) {
                compare(tally, f, a, b);
            }
        } else {
            for (const auto& [a] : readX87File<1>(path)) {
                compare(tally, f, a, {});
            }
        }
    }
    reportTally(state, tally);
}

// Uniform in [low, high) for 0 <= low < high <= 2^k: uniform below 2^k, the rest rejected.
X87Bits uniformBetween(Random& random, X87Bits low, X87Bits high, int k)
{
    for (;;) {
        const X87Bits x = randomUniform(random, k);
        if (gridIndex(x) >= gridIndex(low) && gridIndex(x) < gridIndex(high)) {
            return x;
        }
    }
}

constexpr X87Bits quarterPi{0xC90FDAA22168C234, 0x3FFE};
constexpr X87Bits one{x87IntegerBit, 0x3FFF};
constexpr X87Bits zero{0, 0};
constexpr X87Bits threePointTwo{0xCCCCCCCCCCCCCCCD, 0x4000};
constexpr X87Bits hundred{0xC800000000000000, 0x4005};

void randomRange(benchmark::State& state, Function f, X87Bits low, X87Bits high, int k)
{
    const IntroControlWord word;
    Random random(static_cast<uint64_t>(f) * 31 + static_cast<uint64_t>(k));
    Tally tally;
    for (auto _ : state) {
        for (int i = 0; i < 200000; ++i) {
            X87Bits a = uniformBetween(random, low, high, k);
            X87Bits b = uniformBetween(random, low, high, k);
            if (f != Function::yl2x) {  // y log2 x keeps x and y positive
                a = withRandomSign(random, a);
                b = withRandomSign(random, b);
            }
            compare(tally, f, a, b);
        }
    }
    reportTally(state, tally);
}

}  // namespace

BENCHMARK_CAPTURE(programSet, sin, Function::sin, "program_sin.bin.gz")->Name("X87/program/fsin")->Iterations(1);
BENCHMARK_CAPTURE(programSet, cos, Function::cos, "program_cos.bin.gz")->Name("X87/program/fcos")->Iterations(1);
BENCHMARK_CAPTURE(programSet, atan2, Function::atan2, "program_atan2.bin.gz")->Name("X87/program/fpatan")->Iterations(1);
BENCHMARK_CAPTURE(programSet, yl2x, Function::yl2x, "program_yl2x.bin.gz")->Name("X87/program/fyl2x")->Iterations(1);
BENCHMARK_CAPTURE(programSet, f2xm1, Function::exp2m1, "program_f2xm1.bin.gz")->Name("X87/program/f2xm1")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, sin4, Function::sin, zero, quarterPi, 0)->Name("X87/fsin |x| < pi/4")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, cos4, Function::cos, zero, quarterPi, 0)->Name("X87/fcos |x| < pi/4")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, sin1, Function::sin, zero, one, 0)->Name("X87/fsin |x| < 1")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, sin32, Function::sin, zero, threePointTwo, 2)->Name("X87/fsin |x| < 3.2")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, cos32, Function::cos, zero, threePointTwo, 2)->Name("X87/fcos |x| < 3.2")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, sin100, Function::sin, zero, hundred, 7)->Name("X87/fsin |x| < 100")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, cos100, Function::cos, zero, hundred, 7)->Name("X87/fcos |x| < 100")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, atan2, Function::atan2, one, hundred, 7)->Name("X87/fpatan |x|, |y| in [1, 100)")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, yl2x, Function::yl2x, zero, one, 0)->Name("X87/fyl2x x, y in (0, 1)")->Iterations(1);
BENCHMARK_CAPTURE(randomRange, f2xm1, Function::exp2m1, zero, one, 0)->Name("X87/f2xm1 |x| < 1")->Iterations(1);
