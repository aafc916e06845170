// engine3d_render_test.cpp — whole test worlds like the intro's, rendered and hashed.  Each picture is
// kept as a PNG in the build's golden-pictures directory, to be looked at; a changed hash writes the new
// picture beside the old one, to be looked at before its hash is updated here.
#include <algorithm>
#include <cmath>

#include "tests/engine3d_support.h"
#include "tests/golden.h"

namespace {

// Where a world is drawn: a guarded target it must cover entirely, a guarded target cleared first (the
// world leaves some of it), or the frame buffer, which the glows draw into.
enum class Into : uint8_t { coveredTarget, clearedTarget, frameBuffer };

struct RenderCase {
    const char* name;
    World* (*build)();  // the world with its camera set
    Into into;
    const char* golden;
    uint64_t hash;
};

// The glow-torus scene's shape: a torus seen from inside, and a ring of 50 glows of radius 300 in it.
World* glowTorusWorld(const PixelRGB* texture)
{
    World* world = newWorld();
    buildTorus(world, 16, 400, 150, MaterialKind::texturedInside, texture);
    for (int32_t i = 0; i < 50; ++i) {
        addGlow(world, glowLetters[i % 6]);
        const double a = i * 2 * M_PI / 50;
        setGlowPosition(world->glows[i], static_cast<float>(300 * std::sin(a)), static_cast<float>(40 * std::sin(5 * a)),
                        static_cast<float>(300 * std::cos(a)));
    }
    return world;
}

const RenderCase renderCases[] = {
    {"TexturedSphereFromInside",
     [] {
         World* world = newWorld();
         buildSphere(world, 16, 300, MaterialKind::texturedInside, pictureTexture());
         setCameraPosition(world->camera, 0, 50, -100);
         setCameraTarget(world->camera, 100, 0, 200);
         setCameraRoll(world->camera, 10);
         return world;
     },
     Into::coveredTarget, "engine3d-sphere-inside", 0xb842795dd9eea4c5u},
    {"HighlightedTubeFromInside",
     [] {
         World* world = newWorld();
         buildTube(world, 31, 300, 2000, MaterialKind::highlightedInside, pictureTexture());
         setCameraPosition(world->camera, 0, -300, 0);
         setCameraTarget(world->camera, 300, -200, 100);
         return world;
     },
     Into::coveredTarget, "engine3d-tube-inside", 0x4f5abf23a74ea689u},
    {"HighlightedTubeAlongItsAxis",
     [] {
         World* world = newWorld();
         buildTube(world, 31, 300, 2000, MaterialKind::highlightedInside, pictureTexture());
         setCameraPosition(world->camera, 40, -900, -30);
         setCameraTarget(world->camera, -60, 400, 80);
         setCameraRoll(world->camera, 25);
         return world;
     },
     Into::clearedTarget, "engine3d-tube-axis", 0x10c662bc1f980705u},
    {"GlowTorusFromInside",
     [] {
         World* world = glowTorusWorld(pictureTexture());
         setCameraPosition(world->camera, 0, 0, 400);
         setCameraTarget(world->camera, 283, -40, 283);
         return world;
     },
     Into::frameBuffer, "engine3d-glow-torus-inside", 0x3ec89003e7c66908u},
    // From outside, a kind 2 torus shows the far half of its inside: the glow ring shows above it.
    {"GlowTorusFromAbove",
     [] {
         World* world = glowTorusWorld(coordinateTexture());
         setCameraPosition(world->camera, 0, 1400, 300);
         setCameraTarget(world->camera, 0, 0, 0);
         return world;
     },
     Into::frameBuffer, "engine3d-glow-torus-above", 0xd4eb7d3d2db7d151u},
    {"EnvironmentMappedTorusFromOutside",
     [] {
         World* world = newWorld();
         buildTorus(world, 25, 128, 127, MaterialKind::environmentOutside, pictureTexture());
         setMeshRotation(world->meshes[0], 60, 20, 0);
         setCameraPosition(world->camera, 0, 0, 700);
         return world;
     },
     Into::clearedTarget, "engine3d-torus-environment", 0xab738ac593b1f025u},
};

void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderedWorld : public Engine3DTest, public testing::WithParamInterface<RenderCase> {};

TEST_P(RenderedWorld, IsTheGoldenPicture)
{
    const RenderCase& c = GetParam();
    World* world = c.build();
    if (c.into == Into::frameBuffer) {
        renderWorld(world, displayState.frameBuffer);
        expectPictureHash(goldenPicture(c.golden, 160, 100, displayState.frameBuffer), c.hash);
        return;
    }
    GuardedTarget target;
    if (c.into == Into::clearedTarget) {
        target.clear(0);
    }
    renderWorld(world, target.pixels());
    if (c.into == Into::coveredTarget) {
        EXPECT_TRUE(std::none_of(target.pixels(), target.pixels() + 16000,
                                 [](PixelRGB p) { return p == GuardedTarget::marker; }));
    }
    EXPECT_TRUE(target.guardsIntact());
    expectPictureHash(goldenPicture(c.golden, 160, 100, target.pixels()), c.hash);
}

INSTANTIATE_TEST_SUITE_P(Worlds, RenderedWorld, testing::ValuesIn(renderCases),
                         [](const testing::TestParamInfo<RenderCase>& p) { return std::string(p.param.name); });

}  // namespace
