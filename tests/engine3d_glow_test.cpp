// engine3d_glow_test.cpp — glow sprites: size and place, depth order against faces, clipping, and the
// World's target as their one destination.
#include <algorithm>

#include "scenes/scenes.h"
#include "tests/engine3d_support.h"

namespace {

// A camera at the origin looking along +z: view space is world space.
World* worldLookingAlongZ()
{
    World* world = newWorld();
    setCameraPosition(world->camera, 0, 0, 0);
    setCameraTarget(world->camera, 0, 0, 1);
    return world;
}

// One square face (two triangles, kind 7) across the middle of the screen at the given depth, textured
// with a single grey.
Mesh* addSquare(World* world, float depth, const std::vector<PixelRGB>& grey)
{
    addMesh(world, 2, 4, MaterialKind::texturedBoth, grey.data());
    Mesh* mesh = world->meshes[world->meshCount - 1];
    const float h = depth * 0.3f;
    mesh->vertices[0] = {-h, -h, depth};
    mesh->vertices[1] = {h, -h, depth};
    mesh->vertices[2] = {h, h, depth};
    mesh->vertices[3] = {-h, h, depth};
    mesh->faces[0] = {0, 1, 2, 0, 0, 0, 0, 0, 0};
    mesh->faces[1] = {0, 2, 3, 0, 0, 0, 0, 0, 0};
    return mesh;
}

TEST_F(Engine3DTest, WhiteGlowAtTheOriginIsA24By20PictureAt67_39)
{
    // Depth 511.999969: w = 12500 / z = 24.41, h = 20.34, corner (80 - 12.2, 50 - 10.17), all truncated.
    World* world = newWorld();
    addGlow(world, 'w');
    renderWorld(world, displayState.frameBuffer);
    std::vector<PixelRGB> expected(16000, 0);
    blitScaledAdditive(67, 39, 24, 20, 256, 256, engine3d.glowImages[0].pixels, expected.data());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), displayState.frameBuffer));
    EXPECT_EQ(displayState.frameBuffer[49 * 160 + 79], 0xFFFFFFu);
    EXPECT_EQ(displayState.frameBuffer[38 * 160 + 79], 0u);
}

TEST_F(Engine3DTest, GlowsAreDrawnInDepthOrderWithTheFaces)
{
    const std::vector<PixelRGB> grey(65536, 0x404040);
    struct Case {
        const char* name;
        float glowDepth;
        PixelRGB centre;  // face grey 0x40 alone, or with the red glow's 255 added
    };
    const Case cases[] = {
        {"behind the face: drawn first, covered", 200, 0x404040},
        {"at the face's depth: the face first", 100, 0xFF4040},
        {"in front", 50, 0xFF4040},
    };
    for (const Case& c : cases) {
        engine3dTestReset();
        World* world = worldLookingAlongZ();
        addGlow(world, 'r');
        setGlowPosition(world->glows[0], 0, 0, c.glowDepth);
        addSquare(world, 100, grey);
        std::fill(displayState.frameBuffer, displayState.frameBuffer + 16000, 0u);
        renderWorld(world, displayState.frameBuffer);
        EXPECT_EQ(displayState.frameBuffer[50 * 160 + 80], c.centre) << c.name;
    }
}

TEST_F(Engine3DTest, GlowsGoToTheTargetWithTheFacesAndNowhereElse)
{
    const std::vector<PixelRGB> grey(65536, 0x404040);
    World* world = worldLookingAlongZ();
    addSquare(world, 300, grey);
    addGlow(world, 'b');
    setGlowPosition(world->glows[0], 0, 0, 100);
    GuardedTarget target;
    target.clear(0);
    renderWorld(world, target.pixels());
    // The blue glow in front of the grey face, added onto it; the frame buffer is not the target and
    // keeps its black.
    EXPECT_EQ(target.pixels()[50 * 160 + 80], 0x4040FFu);
    EXPECT_TRUE(std::all_of(displayState.frameBuffer, displayState.frameBuffer + 16000, [](PixelRGB p) { return p == 0; }));
    EXPECT_TRUE(target.guardsIntact());
}

TEST_F(Engine3DTest, LargeGlowsAreClippedToTheScreenAndTooLargeOnesDropped)
{
    struct Case {
        const char* name;
        float depth;
        bool drawn;
    };
    // Depth 10: 1250 x 1041 pixels, the full-brightness disc covers the screen.  Depth 0.5: 25000
    // pixels, still within the 16.16 range.  Depth 0.3: 41666 pixels, beyond it.
    const Case cases[] = {{"depth 10", 10, true}, {"depth 0.5", 0.5f, true}, {"depth 0.3", 0.3f, false},
                          {"on the camera plane", 0, false}, {"behind", -5, false}};
    for (const Case& c : cases) {
        engine3dTestReset();
        GuardedTarget screen;
        screen.clear(0);
        displayState.frameBuffer = screen.pixels();
        World* world = worldLookingAlongZ();
        addGlow(world, 'w');
        setGlowPosition(world->glows[0], 0, 0, c.depth);
        renderWorld(world, screen.pixels());
        const auto white = [](PixelRGB p) { return p == 0xFFFFFF; };
        if (c.drawn) {
            EXPECT_TRUE(std::all_of(screen.pixels(), screen.pixels() + 16000, white)) << c.name;
        } else {
            EXPECT_TRUE(std::none_of(screen.pixels(), screen.pixels() + 16000, white)) << c.name;
        }
        EXPECT_TRUE(screen.guardsIntact()) << c.name;
    }
}

TEST_F(Engine3DTest, GlowWithoutColourIsListedButNotDrawn)
{
    World* world = newWorld();
    addGlow(world, 'q');
    renderWorld(world, displayState.frameBuffer);
    EXPECT_EQ(world->drawCount, 1);
    const PixelRGB* frame = displayState.frameBuffer;
    EXPECT_TRUE(std::all_of(frame, frame + 16000, [](PixelRGB p) { return p == 0; }));
}

}  // namespace
