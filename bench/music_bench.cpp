// music_bench.cpp — what the soundtrack costs: rendering a second of audio, and the clock reads the
// frame loop makes (demoTime several times a frame, pollMusicPosition once).
#include <benchmark/benchmark.h>

#include <vector>

#include "data/data.h"
#include "fpu/fpu.h"
#include "music/music.h"
#include "sound/sound.h"

namespace {

MusicPlayer benchPlayer{};

// One second of the 44100 Hz stereo stream per iteration, from the drop on (all eight channels busy),
// in the ordinary floating-point mode the player runs in.
void BM_RenderOneSecond(benchmark::State& state)
{
    const std::span<const uint8_t> m = soundtrackModule();
    musicPlayerLoad(benchPlayer, m.data(), static_cast<uint32_t>(m.size()));
    musicPlayerStart(benchPlayer, 8);
    std::vector<int16_t> second(2 * 44100);
    fpuDefaultMode();
    for (auto _ : state) {
        musicPlayerRender(benchPlayer, second.data(), 44100);
        benchmark::DoNotOptimize(second.data());
    }
    fpuInit();
    state.counters["audio_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    musicPlayerRelease(benchPlayer);
}
BENCHMARK(BM_RenderOneSecond)->Unit(benchmark::kMillisecond);

void startSilently()
{
    const std::span<const uint8_t> m = soundtrackModule();
    loadMusic(m.data(), static_cast<uint32_t>(m.size()), 0);  // no PSP, no environment: no card
    startMusic(0);
}

void BM_DemoTime(benchmark::State& state)
{
    startSilently();
    for (auto _ : state) {
        benchmark::DoNotOptimize(demoTime());
    }
    stopMusic();
}
BENCHMARK(BM_DemoTime);

void BM_PollMusicPosition(benchmark::State& state)
{
    startSilently();
    for (auto _ : state) {
        pollMusicPosition();
        benchmark::DoNotOptimize(music.musicOrder);
    }
    stopMusic();
}
BENCHMARK(BM_PollMusicPosition);

// The audible clock's position: a binary search of the tick log.
void BM_PositionFromTickLog(benchmark::State& state)
{
    const std::span<const uint8_t> m = soundtrackModule();
    musicPlayerLoad(benchPlayer, m.data(), static_cast<uint32_t>(m.size()));
    musicPlayerStart(benchPlayer, 0);
    std::vector<int16_t> stream(2 * 44100 * 20);
    musicPlayerRender(benchPlayer, stream.data(), stream.size() / 2);
    int64_t sample = benchPlayer.produced - 44100 * 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(musicPlayerPositionAt(benchPlayer, sample));
        sample = sample + 7 < benchPlayer.produced ? sample + 7 : benchPlayer.produced - 44100 * 10;
    }
    musicPlayerRelease(benchPlayer);
}
BENCHMARK(BM_PositionFromTickLog);

}  // namespace
