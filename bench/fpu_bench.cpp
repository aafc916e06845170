// fpu_bench.cpp — the software x87's operations one at a time, over operands like the 3D engine's
// (floats of mixed signs and sizes, widened), against the x87 itself where there is one.
//   build/bench/kradulf6_bench --benchmark_filter=Fpu
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>

#include "fpu/fpu.h"
#include "fpu/soft_extended.h"

namespace {

constexpr size_t count = 1024;

template <class T>
std::array<T, count> operands(uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-300.0f, 300.0f);
    std::array<T, count> a{};
    for (T& v : a) {
        v = T{value(random)};
    }
    return a;
}

template <class T, class Op>
void binary(benchmark::State& state, Op op)
{
    const std::array<T, count> a = operands<T>(1);
    const std::array<T, count> b = operands<T>(2);
    std::array<T, count> out{};
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            out[i] = op(a[i], b[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

template <class T>
void add(benchmark::State& state)
{
    binary<T>(state, [](T x, T y) { return x + y; });
}
template <class T>
void multiply(benchmark::State& state)
{
    binary<T>(state, [](T x, T y) { return x * y; });
}
template <class T>
void divide(benchmark::State& state)
{
    binary<T>(state, [](T x, T y) { return x / y; });
}
template <class T>
void storeToFloat(benchmark::State& state)
{
    binary<T>(state, [](T x, T y) { return T{static_cast<float>(x * y)}; });
}

void softSquareRoot(benchmark::State& state)
{
    binary<SoftExtended>(state, [](SoftExtended x, SoftExtended y) { return SoftExtended::fromBits(softSqrt((x * y).bits)); });
}

BENCHMARK(add<SoftExtended>)->Name("Fpu/soft/add");
BENCHMARK(multiply<SoftExtended>)->Name("Fpu/soft/multiply");
BENCHMARK(divide<SoftExtended>)->Name("Fpu/soft/divide");
BENCHMARK(storeToFloat<SoftExtended>)->Name("Fpu/soft/multiply and store to float");
BENCHMARK(softSquareRoot)->Name("Fpu/soft/multiply and sqrt");
// The build's own Extended: the x87 in the x87 build, the same software in the soft build.
BENCHMARK(add<Extended>)->Name("Fpu/Extended/add");
BENCHMARK(multiply<Extended>)->Name("Fpu/Extended/multiply");
BENCHMARK(divide<Extended>)->Name("Fpu/Extended/divide");
BENCHMARK(storeToFloat<Extended>)->Name("Fpu/Extended/multiply and store to float");

}  // namespace
