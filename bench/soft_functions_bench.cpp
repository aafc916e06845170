// soft_functions_bench.cpp — the software x87's transcendental functions, per call: on arguments of
// the program's kind (the fast path), on huge ones (sin and cos's long reduction), through the exact
// path alone (its first precision, the rare case), and MPFR's exact cut of the same for comparison.
//   build/bench/kradulf6_bench --benchmark_filter=Soft
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/soft_functions_fixture.h"

namespace {

constexpr size_t argumentCount = 4096;

// Arguments like the program's own: sin and cos up to 2048, atan2's coordinates up to 1024 either way,
// y log2 x with x and y in (0, 1), 2^x - 1 with x in (-1, 1).
std::vector<std::pair<X87Bits, X87Bits>> programLike(Function f)
{
    Random random(static_cast<uint64_t>(f) + 1);
    std::vector<std::pair<X87Bits, X87Bits>> arguments;
    while (arguments.size() < argumentCount) {
        switch (f) {
        case Function::sin:
        case Function::cos: {
            const X87Bits x = withRandomSign(random, randomUniform(random, 11));
            arguments.emplace_back(x, x);
            break;
        }
        case Function::atan2:
            arguments.emplace_back(withRandomSign(random, randomUniform(random, 10)),
                                   withRandomSign(random, randomUniform(random, 10)));
            break;
        case Function::yl2x:
            arguments.emplace_back(randomUniform(random, 0), randomUniform(random, 0));
            break;
        case Function::exp2m1: {
            const X87Bits x = withRandomSign(random, randomUniform(random, 0));
            arguments.emplace_back(x, x);
            break;
        }
        }
    }
    return arguments;
}

std::vector<std::pair<X87Bits, X87Bits>> huge()
{
    Random random(99);
    std::vector<std::pair<X87Bits, X87Bits>> arguments;
    while (arguments.size() < argumentCount) {
        const X87Bits x = randomWithExponent(random, 1000, 16383);
        arguments.emplace_back(x, x);
    }
    return arguments;
}

void report(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// `compute` on the arguments in turn.
template <typename Compute>
void perCall(benchmark::State& state, const std::vector<std::pair<X87Bits, X87Bits>>& arguments, Compute compute)
{
    size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = arguments[i++ % arguments.size()];
        benchmark::DoNotOptimize(compute(a, b));
    }
    report(state);
}

void softFunction(benchmark::State& state, Function f, bool hugeArguments)
{
    perCall(state, hugeArguments ? huge() : programLike(f), [f](X87Bits a, X87Bits b) { return soft(f, a, b); });
}

// The exact path from its first precision, as an argument too close to a cut takes it.
void exactPath(benchmark::State& state, Function f)
{
    perCall(state, programLike(f), [f](X87Bits x, X87Bits y) {
        const Operand a = readOperand(x);
        const Operand b = readOperand(y);
        return exactCut([&](int64_t bits) { return exactStep(f, a, b, bits); });
    });
}

// cos(2^-31) lies 2^-64.6 of a unit above a point of the grid: the whole way, fast path first.
void cosineNearAGridPoint(benchmark::State& state)
{
    const X87Bits x{uint64_t{1} << 63, x87ExponentBias - 31};
    for (auto _ : state) {
        benchmark::DoNotOptimize(softCos(x));
    }
    report(state);
}

void mpfrFunction(benchmark::State& state, Function f)
{
    perCall(state, programLike(f), [f](X87Bits a, X87Bits b) { return oracle(f, a, b); });
}

}  // namespace

BENCHMARK_CAPTURE(softFunction, sin, Function::sin, false)->Name("Soft/sin");
BENCHMARK_CAPTURE(softFunction, cos, Function::cos, false)->Name("Soft/cos");
BENCHMARK_CAPTURE(softFunction, atan2, Function::atan2, false)->Name("Soft/atan2");
BENCHMARK_CAPTURE(softFunction, yl2x, Function::yl2x, false)->Name("Soft/yl2x");
BENCHMARK_CAPTURE(softFunction, f2xm1, Function::exp2m1, false)->Name("Soft/f2xm1");
BENCHMARK_CAPTURE(softFunction, sinHuge, Function::sin, true)->Name("Soft/sin of 2^1000 to 2^16383");
BENCHMARK_CAPTURE(exactPath, sin, Function::sin)->Name("Soft/exact path/sin");
BENCHMARK_CAPTURE(exactPath, cos, Function::cos)->Name("Soft/exact path/cos");
BENCHMARK_CAPTURE(exactPath, atan2, Function::atan2)->Name("Soft/exact path/atan2");
BENCHMARK_CAPTURE(exactPath, yl2x, Function::yl2x)->Name("Soft/exact path/yl2x");
BENCHMARK_CAPTURE(exactPath, f2xm1, Function::exp2m1)->Name("Soft/exact path/f2xm1");
BENCHMARK(cosineNearAGridPoint)->Name("Soft/cos(2^-31), fast then exact path");
BENCHMARK_CAPTURE(mpfrFunction, sin, Function::sin)->Name("Soft/MPFR/sin");
BENCHMARK_CAPTURE(mpfrFunction, cos, Function::cos)->Name("Soft/MPFR/cos");
BENCHMARK_CAPTURE(mpfrFunction, atan2, Function::atan2)->Name("Soft/MPFR/atan2");
BENCHMARK_CAPTURE(mpfrFunction, yl2x, Function::yl2x)->Name("Soft/MPFR/yl2x");
BENCHMARK_CAPTURE(mpfrFunction, f2xm1, Function::exp2m1)->Name("Soft/MPFR/f2xm1");
