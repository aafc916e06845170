// Pacing/lostAnswers: frames a second in the scenes (34 to 44 s after the first frame) behind a
// pseudo-terminal that answers every request at once but loses one answer in twenty, and behind one
// that loses none, side by side.  Goal: 50 frames a second or more behind the one that loses answers,
// about what the other gets.  One run of about 45 s:
//   build/bench/kradulf6_bench --benchmark_filter=Pacing
#include <benchmark/benchmark.h>

#include "answering_terminal.h"

namespace {

void lostAnswers(benchmark::State& state)
{
    constexpr double from = 34;
    constexpr double to = 44;
    for (auto _ : state) {
        answering::Show lossy(20);
        answering::Show whole(0);
        if (lossy.child < 0 || whole.child < 0 || !answering::runSideBySide(lossy, whole, to)) {
            state.SkipWithError("the program did not run on a pseudo-terminal");
            break;
        }
        state.SetIterationTime(to - from);
        state.counters["frames/s"] = lossy.rate(from, to);
        state.counters["frames/s losing none"] = whole.rate(from, to);
        state.counters["answers lost"] = lossy.terminal.dropped;
    }
}
BENCHMARK(lostAnswers)->Name("Pacing/lostAnswers")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
