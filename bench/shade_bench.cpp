// The two shade-index scenes, rendered and presented into text memory on the headless machine, one
// frame an iteration.  A frame every 200 microseconds is the goal: 5000 frames a second on one core.
#include <benchmark/benchmark.h>

#include <array>

#include "display/display.h"
#include "music/music.h"
#include "platform/pc.h"
#include "scenes/scenes.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

namespace {

std::array<PixelRGB, texturePixels> source;
std::array<PixelRGB, 16000> frame;

// The shade effects over a smooth plasma-like texture, with the clock running.
void setUpShadeScene()
{
    arenaInit(arenaArea(), arenaAreaSize);
    for (uint32_t y = 0; y < textureSide; ++y) {
        for (uint32_t x = 0; x < textureSide; ++x) {
            const uint32_t a = (x * 3 + y) & 255;
            const uint32_t b = (x + y * 2) & 511;
            source[y * textureSide + x] = (a < 128 ? a : 255 - a) + (b < 256 ? b : 511 - b) / 2;
        }
    }
    textures.introTextures[8] = source.data();
    randomGenerator.state = 0;
    for (int i = 0; i < 306; ++i) {
        nextRandom();
    }
    initShadeEffects();
    displayState.frameBuffer = frame.data();
    keyboardLatch(0);
    startMusic(0);
}

void frames(benchmark::State& state, void (*draw)(PixelRGB*))
{
    setUpShadeScene();
    for (auto _ : state) {
        draw(frame.data());
        presentIndexed(frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    stopMusic();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void sphereInteriorFrame(benchmark::State& state)
{
    frames(state, drawSphereInterior);
}
BENCHMARK(sphereInteriorFrame)->Unit(benchmark::kMicrosecond);

void zoomLayersFrame(benchmark::State& state)
{
    frames(state, drawZoomLayers);
}
BENCHMARK(zoomLayersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
