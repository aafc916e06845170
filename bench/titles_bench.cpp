// titles_bench.cpp — the title frame's drawing at its widest zoom, and the full-screen picture blit of
// the flash pictures: the 2D work of one frame.
#include <benchmark/benchmark.h>

#include "screen_setup.h"

#include <vector>

#include "display/display.h"
#include "scenes/scenes.h"
#include "startup/startup.h"

namespace {

void BM_TitleZoom(benchmark::State& state)
{
    setUpScreen();
    std::vector<PixelRGB> pixels(448 * 32, 0x00C0C0C0);
    const TextBitmap title{448, 32, pixels.data()};
    const auto d = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        clearFrame(displayState.frameBuffer, 0);
        drawTitleZoom(title, d, displayState.frameBuffer);
        benchmark::DoNotOptimize(displayState.frameBuffer[49 * 160 + 79]);
    }
}
BENCHMARK(BM_TitleZoom)->Arg(60)->Arg(240);

void BM_FlashPicture(benchmark::State& state)
{
    setUpScreen();
    std::vector<PixelRGB> texture(256 * 256, 0x00808080);
    for (auto _ : state) {
        blitPicture(0, 0, 256, 256, texture.data(), displayState.frameBuffer);
        benchmark::DoNotOptimize(displayState.frameBuffer[0]);
    }
}
BENCHMARK(BM_FlashPicture);

}  // namespace
