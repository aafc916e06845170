// engine3d_bench.cpp — the 3D engine's speed: whole intro-like worlds through renderWorld (faces per
// second, and the time of one world) and the pixel rate of both rasterizers.
#include <benchmark/benchmark.h>

#include "screen_setup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine3d/engine3d.h"
#include "startup/startup.h"

namespace {

const PixelRGB* benchTexture()
{
    static const std::vector<PixelRGB> texture = [] {
        std::vector<PixelRGB> t(65536);
        for (uint32_t i = 0; i < 65536; ++i) {
            t[i] = (i * 2654435761u) >> 8 & 0xFFFFFF;
        }
        return t;
    }();
    return texture.data();
}

void resetEngine()
{
    setUpScreen();
    engine3d = {};
}

World* newWorld()
{
    World* world = allocArrayOrDie<World>(1);
    createWorld(world);
    return world;
}

int32_t totalFaces(const World* world)
{
    int32_t faces = 0;
    for (int32_t i = 0; i < world->meshCount; ++i) {
        faces += world->meshes[i]->faceCount;
    }
    return faces;
}

// Renders the world every iteration with the camera moved on along a circle of the given radius, looking
// at a point ahead of it.
void renderLoop(benchmark::State& state, World* world, float radius, float height, float lookRadius)
{
    int64_t frame = 0;
    int64_t drawn = 0;
    for (auto _ : state) {
        const double a = static_cast<double>(frame++) * 0.01;
        setCameraPosition(world->camera, static_cast<float>(radius * std::sin(a)), height,
                          static_cast<float>(radius * std::cos(a)));
        setCameraTarget(world->camera, static_cast<float>(lookRadius * std::sin(a + 0.6)), 0,
                        static_cast<float>(lookRadius * std::cos(a + 0.6)));
        renderWorld(world, displayState.frameBuffer);
        drawn += world->drawCount;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * totalFaces(world));
    state.counters["entries"] = benchmark::Counter(static_cast<double>(drawn) / static_cast<double>(frame));
}

void sphere16(benchmark::State& state)
{
    resetEngine();
    World* world = newWorld();
    buildSphere(world, 16, 300, MaterialKind::texturedInside, benchTexture());
    renderLoop(state, world, 100, 20, 300);
}
BENCHMARK(sphere16)->Name("renderWorld/sphere n=16 kind 2, inside");

void glowTorus16(benchmark::State& state)
{
    resetEngine();
    World* world = newWorld();
    buildTorus(world, 16, 400, 150, MaterialKind::texturedInside, benchTexture());
    for (int32_t i = 0; i < 50; ++i) {
        addGlow(world, glowLetters[i % 6]);
        const double a = i * 2 * M_PI / 50;
        setGlowPosition(world->glows[i], static_cast<float>(300 * std::sin(a)), 0, static_cast<float>(300 * std::cos(a)));
    }
    renderLoop(state, world, 400, 0, 400);
}
BENCHMARK(glowTorus16)->Name("renderWorld/torus n=16 kind 2 + 50 glows, inside");

// The same torus without its glows: the engine's own share of the world above (the rest is the
// scaled additive blit of the near glows).
void torus16(benchmark::State& state)
{
    resetEngine();
    World* world = newWorld();
    buildTorus(world, 16, 400, 150, MaterialKind::texturedInside, benchTexture());
    renderLoop(state, world, 400, 0, 400);
}
BENCHMARK(torus16)->Name("renderWorld/torus n=16 kind 2, inside");

void wavingTorus25(benchmark::State& state)
{
    // Environment-mapped, normals recomputed every frame as for a mesh whose vertices move; plus the
    // hidden second torus of the same world.
    resetEngine();
    World* world = newWorld();
    buildTorus(world, 25, 128, 127, MaterialKind::environmentOutside, benchTexture());
    buildTorus(world, 25, 128, 127, MaterialKind::hidden, benchTexture());
    world->meshes[0]->dynamicNormals = 1;
    renderLoop(state, world, 600, 150, 0);
}
BENCHMARK(wavingTorus25)->Name("renderWorld/torus n=25 kind 5 dynamic + kind 0, outside");

void tube31(benchmark::State& state)
{
    resetEngine();
    World* world = newWorld();
    buildTube(world, 31, 300, 2000, MaterialKind::highlightedInside, benchTexture());
    int64_t frame = 0;
    for (auto _ : state) {
        const auto y = static_cast<float>(-900 + frame++ % 1200);
        setCameraPosition(world->camera, 30, y, -20);
        setCameraTarget(world->camera, -40, y + 600, 50);
        renderWorld(world, displayState.frameBuffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * totalFaces(world));
}
BENCHMARK(tube31)->Name("renderWorld/tube n=31 kind 4, inside");

// The pixels a triangle covers, counted once by drawing it over a marker.
template <class Draw>
int64_t coveredPixels(Draw draw)
{
    constexpr PixelRGB marker = 0xFF00FF00;
    std::fill(displayState.frameBuffer, displayState.frameBuffer + 16000, marker);
    draw();
    const PixelRGB* frame = displayState.frameBuffer;
    return std::count_if(frame, frame + 16000, [](PixelRGB p) { return p != marker; });
}

// Rasterizer throughput: one triangle over half the screen (pixels per second), and small triangles of
// about 20 pixels over 7 rows like the far end of the tube (triangles per second, set-up included).
template <bool highlighted, bool small>
void rasterizer(benchmark::State& state)
{
    resetEngine();
    initEngine();
    int32_t x = 0;
    int32_t y = 0;
    const auto draw = [&x, &y] {
        const int32_t dx = small ? 6 : 160;
        const int32_t dy = small ? 7 : 100;
        if constexpr (highlighted) {
            drawHighlightedTriangle(x, y, x + dx, y + dy / 2, x + 1, y + dy, 0, 0, 17, 0, 0, 16, 100, 100, 110, 100,
                                    100, 110, benchTexture(), displayState.frameBuffer);
        } else {
            drawTexturedTriangle(x, y, x + dx, y + dy / 2, x + 1, y + dy, 0, 0, 17, 0, 0, 16, benchTexture(),
                                 displayState.frameBuffer);
        }
    };
    const int64_t pixels = coveredPixels(draw);
    int32_t i = 0;
    for (auto _ : state) {
        if constexpr (small) {
            x = i * 37 % 150;
            y = i * 23 % 90;
            ++i;
        }
        draw();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(small ? state.iterations() : state.iterations() * pixels);
    state.counters["pixels"] = static_cast<double>(pixels);
}
BENCHMARK(rasterizer<false, false>)->Name("drawTexturedTriangle/half screen (pixels)");
BENCHMARK(rasterizer<true, false>)->Name("drawHighlightedTriangle/half screen (pixels)");
BENCHMARK(rasterizer<false, true>)->Name("drawTexturedTriangle/small (triangles)");
BENCHMARK(rasterizer<true, true>)->Name("drawHighlightedTriangle/small (triangles)");

}  // namespace
