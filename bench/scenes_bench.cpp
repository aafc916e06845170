// The 3D scenes, each frame as the schedule draws it, rendered and presented into text memory on the
// headless machine with the clock running, one frame an iteration.  The goal is a frame every 200
// microseconds: 5000 frames a second on one core.
#include <benchmark/benchmark.h>

#include "screen_setup.h"

#include <array>

#include "display/display.h"
#include "music/music.h"
#include "platform/pc.h"
#include "scenes/scenes.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

namespace {

std::array<PixelRGB, texturePixels> texture;

// Every scene set up over one smooth, many-coloured texture and a blank title.
void setUpScenes()
{
    setUpScreen();
    for (uint32_t i = 0; i < texturePixels; ++i) {
        texture[i] = (i * 2654435761u >> 8) & 0x7F7F7F;
    }
    for (PixelRGB*& t : textures.introTextures) {
        t = texture.data();
    }
    initLightSpheres();
    initGlowTorus();
    initTubeWorld();
    initWavingTorus();
    keyboardLatch(0);
    startMusic(0);
}

void lightSpheresFrame(benchmark::State& state)
{
    setUpScenes();
    for (auto _ : state) {
        drawLightSpheres(displayState.frameBuffer);
        presentFrame(displayState.frameBuffer);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = frames");
}
BENCHMARK(lightSpheresFrame)->Unit(benchmark::kMicrosecond);

void tubeAndGlowTorusFrame(benchmark::State& state)
{
    setUpScenes();
    for (auto _ : state) {
        drawTubeWorld(displayState.frameBuffer);
        drawGlowTorus(displayState.frameBuffer);
        presentFrame(displayState.frameBuffer);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = frames");
}
BENCHMARK(tubeAndGlowTorusFrame)->Unit(benchmark::kMicrosecond);

void tubeAndWavingTorusFrame(benchmark::State& state)
{
    setUpScenes();
    TextBitmap title{448, 32, allocArrayOrDie<PixelRGB>(65536 / sizeof(PixelRGB))};
    std::fill_n(title.pixels, 448 * 32, PixelRGB{0x00FFFFFF});
    for (auto _ : state) {
        drawTubeWorld(displayState.frameBuffer);
        drawWavingTorus(displayState.frameBuffer);
        drawTitleZoom(title, finalTitleZoomValue(demoTime()), displayState.frameBuffer);
        presentFrame(displayState.frameBuffer);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = frames");
}
BENCHMARK(tubeAndWavingTorusFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
