// The presentation and the terminal encoder.
#include <benchmark/benchmark.h>

#include <random>

#include "display/display.h"
#include "terminal/terminal_encoder.h"

namespace {

// The fixed seed gives the same picture on every run, so timings can be compared; the mask keeps
// 24 bits of colour.
std::array<PixelRGB, 16000> noise(uint32_t seed)
{
    std::mt19937 random(seed);
    std::array<PixelRGB, 16000> p{};
    for (auto& pixel : p) {
        pixel = random() & 0xFFFFFF;
    }
    return p;
}

// Presents one unchanging picture over and over. Its 16000 pixels make 8000 cells, two pixels
// each, hence the item count.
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
    ScreenFrame frame{};
    // Evenly spaced greys: 0 gives black, 1 gives 0x111111 and 15 gives 0xFFFFFF.
    for (uint32_t k = 0; k < 16; ++k) {
        frame.colours[k] = k * 0x111111u;
    }
    for (auto& p : frame.colourNumbers) {
        p = static_cast<uint8_t>(random() % 16);
    }
    // Encoded once before the loop, so the first frame after the reset enters neither the time nor
    // the byte count.
    terminalEncodeFrame(encoder, frame);
    size_t bytes = 0;
    for (auto _ : state) {
        // Changing the pixels costs a random draw each, which must stay out of the encoder's time.
        state.PauseTiming();
        for (auto& p : frame.colourNumbers) {
            // Draws lie in [0, 1), so 100 changes every pixel and 0 none. Adding one modulo 16
            // always gives a different shade, with 15 wrapping to 0.
            if (std::uniform_real_distribution<double>(0, 1)(random) < changed) {
                p = static_cast<uint8_t>((p + 1) % 16);
            }
        }
        state.ResumeTiming();
        bytes += terminalEncodeFrame(encoder, frame).size();
    }
    state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(terminalEncode)->Arg(100)->Arg(50)->Arg(0)->ArgName("changed%")->Unit(benchmark::kMicrosecond);

}  // namespace
