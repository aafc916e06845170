// The presentation and the terminal encoder.
#include <benchmark/benchmark.h>

#include <random>

#include "display/display.h"
#include "platform/terminal_encoder.h"

namespace {

std::array<PixelRGB, 16000> noise(uint32_t seed)
{
    std::mt19937 random(seed);
    std::array<PixelRGB, 16000> p{};
    for (auto& pixel : p) {
        pixel = random() & 0xFFFFFF;
    }
    return p;
}

void presentFrameCells(benchmark::State& state)
{
    const auto picture = noise(1);
    for (auto _ : state) {
        presentFrame(picture.data());
    }
    state.SetItemsProcessed(state.iterations() * 8000);
    state.SetLabel("items = cells");
}
BENCHMARK(presentFrameCells);

// A 16-shade picture as the screen shows it, changed in the given share of its pixels every frame.
void terminalEncode(benchmark::State& state)
{
    const double changed = static_cast<double>(state.range(0)) / 100.0;
    TerminalEncoder encoder{};
    terminalEncoderReset(encoder, terminalLayoutFor(160, 50), ColourMode::trueColour);
    std::mt19937 random(2);
    Picture picture{};
    for (auto& p : picture) {
        p = (random() % 16) * 0x111111u;
    }
    terminalEncodeFrame(encoder, picture);
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& p : picture) {
            if (std::uniform_real_distribution<double>(0, 1)(random) < changed) {
                p = (p + 0x111111u) % 0x1000000u;
            }
        }
        state.ResumeTiming();
        bytes += terminalEncodeFrame(encoder, picture).size();
    }
    state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(terminalEncode)->Arg(100)->Arg(50)->Arg(0)->ArgName("changed%")->Unit(benchmark::kMicrosecond);

}  // namespace
