// engine3d_property_test.cpp — random and extreme geometry into renderWorld: huge, tiny, behind and on
// the camera plane, degenerate, infinite and NaN.  Whatever comes in, nothing is written outside the
// target or the FrameBuffer (both have guard zones) and, under the sanitizers, nothing faults.
#include <cfloat>
#include <cmath>
#include <random>

#include "tests/engine3d_support.h"

namespace {

// Builds random scenes from a seed and renders them between guard zones. One generator supplies
// the numbers behind mesh shapes, texture coordinates, glows and camera placement, so every draw
// shifts the ones after it, and adding or reordering a call changes the scene each seed stands
// for. The helpers fill a World and place its camera, and the tests then render several frames and
// check the guards after each. The first test makes a new World per seed, while the second keeps
// one World and moves only the camera.
class Geometry {
public:
    explicit Geometry(uint32_t seed) : random_(seed) {}

    int32_t count(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random_); }

    // A coordinate from every scale the engine can meet, and beyond.
    float coordinate()
    {
        // The factor drawn below lies between 0.5 and 1, so even FLT_MAX stays finite; scale 0
        // gives zero of either sign.
        static constexpr float scales[] = {0.0f, 1e-45f, 1e-30f, 1e-3f, 0.5f, 1.0f, 30.0f, 300.0f,
                                           1e4f, 1e6f,   1e12f,  1e30f, FLT_MAX};
        const int32_t pick = count(0, 19);
        if (pick == 0) {
            return INFINITY * sign();
        }
        if (pick == 1) {
            return std::nanf("");
        }
        // Picks 0 and 1 have already returned, so this takes 2 to 7: six draws in twenty are
        // ordinary values, and the remaining twelve use the scale table.
        if (pick < 8) {
            return std::uniform_real_distribution<float>(-600.0f, 600.0f)(random_);
        }
        const float scale = scales[count(0, static_cast<int32_t>(std::size(scales)) - 1)];
        return scale * std::uniform_real_distribution<float>(0.5f, 1.0f)(random_) * sign();
    }

    // Braces evaluate left to right, so x, y and z take their draws in that order.
    Vec3 point() { return {coordinate(), coordinate(), coordinate()}; }

    // Mostly ordinary points near the origin, so that many faces are visible.
    Vec3 nearPoint()
    {
        std::uniform_real_distribution<float> d(-400.0f, 400.0f);
        return count(0, 3) == 0 ? point() : Vec3{d(random_), d(random_), d(random_)};
    }

    float textureCoordinate() { return count(0, 4) == 0 ? coordinate() : std::uniform_real_distribution<float>(-300, 600)(random_); }

private:
    float sign() { return count(0, 1) == 0 ? -1.0f : 1.0f; }

    std::mt19937 random_;
};

void addRandomMesh(World* world, Geometry& g)
{
    // Kinds 7 to 9 draw faces of either facing and are listed twice, which gives them 6 of the 15
    // picks; 42 and 100 lie outside the range 0 to 9.
    static constexpr int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9, 42, 100};
    const auto kind = static_cast<MaterialKind>(kinds[g.count(0, static_cast<int32_t>(std::size(kinds)) - 1)]);
    // At least one vertex is needed, since the face indices below are drawn from 0 to vertexCount
    // - 1; a mesh without faces is allowed.
    const int32_t vertexCount = g.count(1, 40);
    const int32_t faceCount = g.count(0, 80);
    addMesh(world, faceCount, vertexCount, kind, coordinateTexture());
    Mesh* mesh = world->meshes[world->meshCount - 1];
    const bool collapsed = g.count(0, 9) == 0;  // every vertex in one point: all faces degenerate
    const Vec3 only = g.nearPoint();
    for (int32_t i = 0; i < vertexCount; ++i) {
        mesh->vertices[i] = collapsed ? only : g.nearPoint();
    }
    for (int32_t f = 0; f < faceCount; ++f) {
        // Indices stay within the vertex array but may repeat, so a face can have two or three
        // equal corners.
        mesh->faces[f] = {g.count(0, vertexCount - 1), g.count(0, vertexCount - 1), g.count(0, vertexCount - 1),
                          g.textureCoordinate(), g.textureCoordinate(), g.textureCoordinate(),
                          g.textureCoordinate(), g.textureCoordinate(), g.textureCoordinate()};
    }
    mesh->dynamicNormals = static_cast<uint8_t>(g.count(0, 1));
    if (g.count(0, 2) == 0) {
        setMeshPosition(mesh, g.coordinate(), g.coordinate(), g.coordinate());
    }
    if (g.count(0, 2) == 0) {
        setMeshRotation(mesh, g.coordinate(), g.coordinate(), g.coordinate());
    }
}

void placeCamera(World* world, Geometry& g)
{
    const Vec3 p = g.count(0, 2) == 0 ? g.point() : g.nearPoint();
    const Vec3 t = g.count(0, 4) == 0 ? p : g.nearPoint();  // sometimes the eye sits on the target
    setCameraPosition(world->camera, p.x, p.y, p.z);
    setCameraTarget(world->camera, t.x, t.y, t.z);
    setCameraRoll(world->camera, g.count(0, 3) == 0 ? g.coordinate() : 0.0f);
}

TEST_F(Engine3DTest, RandomAndExtremeGeometryNeverWritesOutsideTheTarget)
{
    int64_t entries = 0;  // the test is only worth something if much of this is drawn
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        engine3dTestReset();
        GuardedTarget screen;
        GuardedTarget target;
        screen.clear(0);
        // Glows go to the FrameBuffer whatever target renderWorld is given, so it needs guards of
        // its own.
        displayState.frameBuffer = screen.pixels();
        Geometry g(seed);
        World* world = newWorld();
        const int32_t meshes = g.count(0, 4);
        for (int32_t m = 0; m < meshes; ++m) {
            addRandomMesh(world, g);
        }
        const int32_t glows = g.count(0, 6);
        for (int32_t i = 0; i < glows; ++i) {
            addGlow(world, "wrgbypx"[g.count(0, 6)]);
            const Vec3 p = g.nearPoint();
            setGlowPosition(world->glows[i], p.x, p.y, p.z);
        }
        for (int32_t frame = 0; frame < 4; ++frame) {
            placeCamera(world, g);
            // Even frames split the output, faces to target and glows to screen; odd frames send
            // both to screen.
            renderWorld(world, frame % 2 == 0 ? target.pixels() : screen.pixels());
            // ASSERT leaves the test at the first damaged guard, so no later frame runs on
            // overwritten memory.
            ASSERT_TRUE(target.guardsIntact()) << "seed " << seed << " frame " << frame;
            ASSERT_TRUE(screen.guardsIntact()) << "seed " << seed << " frame " << frame;
            ASSERT_LE(world->drawCount, world->drawCapacity);
            entries += world->drawCount;
        }
    }
    EXPECT_GT(entries, 1000);
}

TEST_F(Engine3DTest, CamerasAmongTheIntroMeshesNeverWriteOutsideTheTarget)
{
    // The intro's own meshes with the eye anywhere: inside, outside, on a wall, right at a vertex.
    GuardedTarget screen;
    screen.clear(0);
    displayState.frameBuffer = screen.pixels();
    World* world = newWorld();
    buildSphere(world, 16, 300, MaterialKind::texturedInside, pictureTexture());
    buildTorus(world, 16, 400, 150, MaterialKind::highlightedBoth, pictureTexture());
    buildTube(world, 31, 300, 2000, MaterialKind::highlightedInside, pictureTexture());
    buildTorus(world, 25, 128, 127, MaterialKind::environmentOutside, pictureTexture());
    for (int32_t i = 0; i < 20; ++i) {
        addGlow(world, glowLetters[i % 6]);
        // The strides spread the glows without random draws: glow 10 lands at (10, 10, 230).
        setGlowPosition(world->glows[i], static_cast<float>(i * 31 % 300), static_cast<float>(i * 17 % 40),
                        static_cast<float>(i * 53 % 300));
    }
    Geometry g(99);
    GuardedTarget target;
    int64_t entries = 0;
    for (int32_t frame = 0; frame < 200; ++frame) {
        // The range 0 to 3 matches the four meshes built above and must change with them.
        const Mesh* mesh = world->meshes[g.count(0, 3)];
        const Vec3 v = mesh->vertices[g.count(0, mesh->vertexCount - 1)];
        // Near a coordinate of 300 adjacent floats are about 3e-5 apart, so 1e-6 vanishes there
        // and only shifts the eye along small coordinates.
        const float offsets[] = {0.0f, 1e-6f, 1e-3f, 0.5f, 20.0f};
        const float o = offsets[g.count(0, 4)];
        const Vec3 eye = frame % 3 == 0 ? g.nearPoint() : Vec3{v.x + o, v.y - o, v.z + o};
        const Vec3 look = g.nearPoint();
        setCameraPosition(world->camera, eye.x, eye.y, eye.z);
        setCameraTarget(world->camera, look.x, look.y, look.z);
        setCameraRoll(world->camera, static_cast<float>(frame * 7));
        renderWorld(world, frame % 2 == 0 ? target.pixels() : screen.pixels());
        ASSERT_TRUE(target.guardsIntact()) << "frame " << frame;
        ASSERT_TRUE(screen.guardsIntact()) << "frame " << frame;
        entries += world->drawCount;
    }
    // Over 200 frames this demands more than 50 draw entries per frame on average.
    EXPECT_GT(entries, 10000);
}

}  // namespace
