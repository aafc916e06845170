// The terminal encoder over a recorded show: 100 s of the presentation at 60 frames a second, as the
// terminal backend shows it, in each colour mode at 160 x 50 cells (the full picture) and 80 x 24
// (scaled down), and at 160 x 50 with the glyphs xterm gets (spaces and lower halves only).  Time is
// per frame; bytes/frame is the average over the whole show, the first full repaint included.  Goals
// at 160 x 50 with any glyph: palette <= 15 KB, truecolor <= 35 KB, <= 150 us a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "terminal/terminal_encoder.h"
#include "recorded_show.h"

namespace {

const std::vector<ScreenFrame>& show()
{
    static const std::vector<ScreenFrame> frames = [] {
        std::string error;
        std::vector<ScreenFrame> f = recordShow(60, 100, error);
        if (f.empty()) {
            std::fprintf(stderr, "terminal benchmark: %s\n", error.c_str());
            std::exit(1);
        }
        return f;
    }();
    return frames;
}

void terminalEncodeShow(benchmark::State& state)
{
    const auto mode = static_cast<ColourMode>(state.range(0));
    const TerminalLayout layout = terminalLayoutFor(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const auto glyphs = static_cast<CellGlyphs>(state.range(3));
    const std::vector<ScreenFrame>& frames = show();
    TerminalEncoder encoder{};
    size_t next = 0;
    size_t bytes = 0;
    size_t largest = 0;
    for (auto _ : state) {
        if (next == 0) {
            terminalEncoderReset(encoder, layout, mode, glyphs);
        }
        const size_t size = terminalEncodeFrame(encoder, frames[next]).size();
        bytes += size;
        largest = std::max(largest, size);
        next = (next + 1) % frames.size();
    }
    state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
    state.counters["largest"] = static_cast<double>(largest);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void modesAndSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mode", "columns", "rows", "glyphs"});
    for (const ColourMode mode : {ColourMode::palette, ColourMode::trueColour, ColourMode::indexed256}) {
        for (const auto& [columns, rows] : {std::pair{160, 50}, std::pair{80, 24}}) {
            b->Args({static_cast<int64_t>(mode), columns, rows, static_cast<int64_t>(CellGlyphs::any)});
        }
        b->Args({static_cast<int64_t>(mode), 160, 50, static_cast<int64_t>(CellGlyphs::spaceAndLowerHalf)});
    }
}
// Whole passes over the show, so that the averages are the show's.
BENCHMARK(terminalEncodeShow)->Apply(modesAndSizes)->Iterations(6000 * 3)->Unit(benchmark::kMicrosecond);

}  // namespace
