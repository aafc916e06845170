// seek_bench.cpp — what a start at a moment costs (--from), on one core: the goal is at most 0.25 s for
// the median of moments spread over the first 10 minutes, the worst case reported beside it.
//   build/bench/kradulf6_bench --benchmark_filter=Seek
// The real program records one frame at each moment and one at the start, pinned to the core the
// benchmark runs on; the seek is the difference (the start-up and the one frame drawn are in both).
// Run again without a sound card (ULTRASND=none: no music is rendered, the positions come from the
// timing rule) it gives the show's own state advance; the rest is the music rendered up to the moment.
// A run takes the best of three, which leaves out what other processes on the core cost it.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "process.h"

namespace {

double bestOfThree(const TempDir& dir, const std::string& command)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (runIn(dir.path, command).status != 0) {
            return -1;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void seekWithinTenMinutes(benchmark::State& state)
{
    const TempDir dir;
    const std::string program =
        "taskset -c " + std::to_string(sched_getcpu()) + " " + binary() + " --record out --seconds 0.01";
    std::vector<double> total;
    std::vector<double> advance;
    for (auto _ : state) {
        total.clear();
        advance.clear();
        const double start = bestOfThree(dir, program);
        const double silentStart = bestOfThree(dir, "ULTRASND=none " + program);
        // Twenty moments, one every 30 s up to the tenth minute.
        for (int seconds = 30; seconds <= 600; seconds += 30) {
            const std::string from = " --from " + std::to_string(seconds);
            const double seek = bestOfThree(dir, program + from) - start;
            const double silent = bestOfThree(dir, "ULTRASND=none " + program + from) - silentStart;
            if (start < 0 || silentStart < 0 || seek < -start || silent < -silentStart) {
                state.SkipWithError("the program failed");
                return;
            }
            total.push_back(seek);
            advance.push_back(silent);
            state.counters["s_at_" + std::to_string(seconds)] = seek;
        }
    }
    state.counters["median_s"] = median(total);
    state.counters["worst_s"] = *std::max_element(total.begin(), total.end());
    state.counters["median_state_advance_s"] = median(advance);
    std::vector<double> music(total.size());
    std::transform(total.begin(), total.end(), advance.begin(), music.begin(), [](double t, double a) { return t - a; });
    state.counters["median_music_s"] = median(music);
}
BENCHMARK(seekWithinTenMinutes)->Name("Seek/withinTenMinutes")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
