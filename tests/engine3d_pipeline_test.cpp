// engine3d_pipeline_test.cpp — transform, projection, normals, environment coordinates, culling, keys and
// the radix sort of renderWorld.
#include <algorithm>
#include <cmath>
#include <set>

#include "startup/startup.h"
#include "tests/engine3d_support.h"

namespace {

// A DrawEntry's mesh, read by value: the record is packed to 4 bytes, so its 8-byte pointer field may be
// misaligned, and the reference that EXPECT_EQ would bind to the field itself is undefined behaviour.
const Mesh* meshOf(const DrawEntry& entry)
{
    return entry.mesh;
}

// A camera at the origin looking along +z has exactly the identity matrix, so view space is world space.
void lookAlongZ(World* world)
{
    setCameraPosition(world->camera, 0, 0, 0);
    setCameraTarget(world->camera, 0, 0, 1);
}

// A mesh of the given triangles (three points each, corner order kept), texture coordinates (0,0),
// (64,0), (0,64) for every face.
Mesh* addTriangles(World* world, MaterialKind kind, const std::vector<std::array<Vec3, 3>>& triangles,
                   const PixelRGB* texture = coordinateTexture())
{
    const auto count = static_cast<int32_t>(triangles.size());
    addMesh(world, count, 3 * count, kind, texture);
    Mesh* mesh = world->meshes[world->meshCount - 1];
    for (int32_t f = 0; f < count; ++f) {
        for (int32_t k = 0; k < 3; ++k) {
            mesh->vertices[3 * f + k] = triangles[static_cast<size_t>(f)][static_cast<size_t>(k)];
        }
        mesh->faces[f] = {3 * f, 3 * f + 1, 3 * f + 2, 0, 0, 64, 0, 0, 64};
    }
    return mesh;
}

std::vector<int32_t> drawnFaces(const World* world, const Mesh* mesh)
{
    std::vector<int32_t> faces;
    for (int32_t i = 0; i < world->drawCount; ++i) {
        if (world->drawList[i].mesh == mesh) {
            faces.push_back(world->drawList[i].face);
        }
    }
    return faces;
}

TEST_F(Engine3DTest, FreshCameraProjectsPlus100XLeftOfCentre)
{
    // View point (-100, 0, 512) to float precision, screen (80 - 100 * 128/512, 50) = (55, 50).
    World* world = newWorld();
    addMesh(world, 0, 1, MaterialKind::hidden, nullptr);
    Mesh* mesh = world->meshes[0];
    mesh->vertices[0] = {100, 0, 0};
    renderWorld(world, displayState.frameBuffer);
    // The fresh camera's diagonal is -0.99999994, not -1: these are the values the arithmetic gives.
    EXPECT_EQ(mesh->viewVertices[0].x, -0x1.8ffffep+6f);  // -99.9999924
    EXPECT_EQ(mesh->viewVertices[0].y, 0.0f);
    EXPECT_EQ(mesh->viewVertices[0].z, 0x1.fffffep+8f);  // 511.999969
    EXPECT_EQ(mesh->screenPoints[0].x, 55.0f);
    EXPECT_EQ(mesh->screenPoints[0].y, 50.0f);
    EXPECT_EQ(engine3d.focalX, 128.0f);
    EXPECT_EQ(engine3d.focalY, 0x1.aaaaacp+6f);  // 106.666672
    EXPECT_EQ(engine3d.glowScaleX, 0.5f);
    EXPECT_EQ(engine3d.glowScaleY, 0x1.aaaaacp-2f);  // 0.416666687
}

TEST_F(Engine3DTest, TheOriginSeenByAFreshCameraHasKeyMinus1535)
{
    // Depth 511.999969, not 512: trunc(-3 * 511.999969) = -1535 (the arithmetic's value, not -1536).
    World* world = newWorld();
    addGlow(world, 'w');
    renderWorld(world, displayState.frameBuffer);
    ASSERT_EQ(world->drawCount, 1);
    EXPECT_EQ(world->drawList[0].key, static_cast<uint32_t>(-1535));
}

TEST_F(Engine3DTest, EmptyWorldDrawsNothing)
{
    World* world = newWorld();
    GuardedTarget target;
    target.clear(0x123456);
    renderWorld(world, target.pixels());
    EXPECT_EQ(world->drawCount, 0);
    EXPECT_TRUE(std::all_of(target.pixels(), target.pixels() + 16000, [](PixelRGB p) { return p == 0x123456; }));
    EXPECT_TRUE(target.guardsIntact());
}

TEST_F(Engine3DTest, HiddenMeshIsTransformedButNotListed)
{
    World* world = newWorld();
    lookAlongZ(world);
    Mesh* mesh = addTriangles(world, MaterialKind::hidden, {{{{0, 0, 100}, {10, 0, 100}, {0, 10, 100}}}});
    setMeshPosition(mesh, 5, 0, 0);
    renderWorld(world, displayState.frameBuffer);
    EXPECT_EQ(world->drawCount, 0);
    EXPECT_EQ(mesh->viewVertices[1].x, 15.0f);
    EXPECT_EQ(mesh->viewVertices[1].z, 100.0f);
}

// One triangle whose geometric normal points away from the camera (D < 0) and its mirror (D > 0), and an
// edge-on one (D = 0), for every kind.
TEST_F(Engine3DTest, EachKindDrawsItsFacingOfFaces)
{
    struct Case {
        int kind;
        bool away, toward, edgeOn;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, true, false, false},  {2, false, true, false}, {3, true, false, false},
        {4, false, true, false},  {5, true, false, false},  {6, false, true, false}, {7, true, true, true},
        {8, true, true, true},    {9, true, true, true},    {10, false, false, false}, {100, false, false, false},
        {255, false, false, false},
    };
    for (const Case& c : cases) {
        engine3dTestReset();
        World* world = newWorld();
        lookAlongZ(world);
        Mesh* mesh = addTriangles(world, static_cast<MaterialKind>(c.kind),
                                  {{{{0, 0, 100}, {10, 0, 100}, {0, 10, 100}}},
                                   {{{0, 0, 100}, {0, 10, 100}, {10, 0, 100}}},
                                   {{{0, 0, 100}, {25, 0, 100}, {50, 0, 100}}}});
        renderWorld(world, displayState.frameBuffer);
        const std::vector<int32_t> faces = drawnFaces(world, mesh);
        const auto has = [&faces](int32_t f) { return std::find(faces.begin(), faces.end(), f) != faces.end(); };
        EXPECT_EQ(has(0), c.away) << "kind " << c.kind;
        EXPECT_EQ(has(1), c.toward) << "kind " << c.kind;
        EXPECT_EQ(has(2), c.edgeOn) << "kind " << c.kind;
    }
}

TEST_F(Engine3DTest, FacesWhollyBeyondAnEdgeAreCulledStraddlersKept)
{
    // Screen corners of a triangle at depth 128 (x = 80 + px, y = 50 - py * 5/6), kind 7.
    struct Case {
        const char* name;
        float x, y;  // offset of the triangle's first corner in view units at depth 128
        bool kept;
    };
    const Case cases[] = {
        {"inside", 0, 0, true},         {"left of 0", -100, 0, false},  {"straddles left", -85, 0, true},
        {"right of 159", 80, 0, false}, {"straddles right", 75, 0, true}, {"above 0", 0, 72, false},
        {"straddles top", 0, 55, true}, {"below 99", 0, -72, false},    {"straddles bottom", 0, -65, true},
    };
    for (const Case& c : cases) {
        engine3dTestReset();
        World* world = newWorld();
        lookAlongZ(world);
        Mesh* mesh = addTriangles(world, MaterialKind::texturedBoth,
                                  {{{{c.x, c.y, 128}, {c.x + 10, c.y, 128}, {c.x, c.y + 10, 128}}}});
        GuardedTarget target;
        renderWorld(world, target.pixels());
        EXPECT_EQ(drawnFaces(world, mesh).size(), c.kept ? 1u : 0u) << c.name;
        EXPECT_TRUE(target.guardsIntact()) << c.name;
    }
}

TEST_F(Engine3DTest, AVertexBehindTheCameraDropsExactlyTheFacesTouchingIt)
{
    // A 4 x 4 grid of vertices in the plane z = 200, 18 faces, kind 7; vertex 5 goes behind the camera.
    World* world = newWorld();
    lookAlongZ(world);
    addMesh(world, 18, 16, MaterialKind::texturedBoth, coordinateTexture());
    Mesh* mesh = world->meshes[0];
    for (int32_t i = 0; i < 16; ++i) {
        mesh->vertices[i] = {static_cast<float>(i % 4 * 30 - 45), static_cast<float>(i / 4 * 30 - 45), 200};
    }
    int32_t f = 0;
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t v = r * 4 + c;
            mesh->faces[f++] = {v, v + 1, v + 4, 0, 0, 10, 0, 0, 10};
            mesh->faces[f++] = {v + 1, v + 5, v + 4, 10, 0, 10, 10, 0, 10};
        }
    }
    renderWorld(world, displayState.frameBuffer);
    EXPECT_EQ(world->drawCount, 18);
    mesh->vertices[5].z = -20;
    renderWorld(world, displayState.frameBuffer);
    std::set<int32_t> expected;
    for (int32_t g = 0; g < 18; ++g) {
        const Face& face = mesh->faces[g];
        if (face.i0 != 5 && face.i1 != 5 && face.i2 != 5) {
            expected.insert(g);
        }
    }
    const std::vector<int32_t> drawn = drawnFaces(world, mesh);
    EXPECT_EQ(std::set<int32_t>(drawn.begin(), drawn.end()), expected);
    EXPECT_EQ(expected.size(), 12u);
}

TEST_F(Engine3DTest, EqualKeysKeepInsertionOrderAndGlowsComeAfterFaces)
{
    World* world = newWorld();
    lookAlongZ(world);
    addGlow(world, 'w');  // added first, but glows enter the list after every face
    setGlowPosition(world->glows[0], 0, 0, 100);
    Mesh* a = addTriangles(world, MaterialKind::texturedBoth,
                           {{{{0, 0, 100}, {10, 0, 100}, {0, 10, 100}}}, {{{-10, 0, 100}, {0, 0, 100}, {0, 10, 100}}}});
    Mesh* b = addTriangles(world, MaterialKind::texturedBoth, {{{{0, -10, 100}, {10, -10, 100}, {0, 0, 100}}}});
    Mesh* deep = addTriangles(world, MaterialKind::texturedBoth, {{{{0, 0, 300}, {10, 0, 300}, {0, 10, 300}}}});
    Mesh* near = addTriangles(world, MaterialKind::texturedBoth, {{{{0, 0, 50}, {10, 0, 50}, {0, 10, 50}}}});
    renderWorld(world, displayState.frameBuffer);
    ASSERT_EQ(world->drawCount, 6);
    const DrawEntry* list = world->drawList;
    const Mesh* glowMesh = world->glows[0]->mesh;
    const std::pair<const Mesh*, int32_t> order[] = {{deep, 0}, {a, 0}, {a, 1}, {b, 0}, {glowMesh, 0}, {near, 0}};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(meshOf(list[i]), order[i].first) << i;
        EXPECT_EQ(list[i].face, order[i].second) << i;
    }
    EXPECT_EQ(list[1].key, static_cast<uint32_t>(-300));
    EXPECT_EQ(list[4].key, static_cast<uint32_t>(-300));
}

TEST_F(Engine3DTest, ADepthSumBelowOneGivesKeyZeroAndIsDrawnFirst)
{
    World* world = newWorld();
    lookAlongZ(world);
    Mesh* far = addTriangles(world, MaterialKind::texturedBoth, {{{{0, 0, 100}, {10, 0, 100}, {0, 10, 100}}}});
    Mesh* close = addTriangles(world, MaterialKind::texturedBoth,
                               {{{{0, 0, 0.3f}, {0.01f, 0, 0.3f}, {0, 0.01f, 0.3f}}}});
    renderWorld(world, displayState.frameBuffer);
    ASSERT_EQ(world->drawCount, 2);
    EXPECT_EQ(meshOf(world->drawList[0]), close);
    EXPECT_EQ(world->drawList[0].key, 0u);
    EXPECT_EQ(meshOf(world->drawList[1]), far);
}

TEST_F(Engine3DTest, RadixSortOrdersUnsignedAndStably)
{
    World* world = newWorld();
    const uint32_t keys[] = {7,     0x100, 7,     0xFFFFFFFF, 0,          0x100,      0x80000000, 0x7FFFFFFF,
                             0xFF,  0x1FF, 7,     0x10000,    0x1000000,  0xFFFFFF00, 0,          0x80000000,
                             12345, 54321, 12345, 0xFFFFFFFF, 0x00010001, 0x01000100, 0x00FF00FF, 3};
    const auto count = static_cast<int32_t>(std::size(keys));
    addMesh(world, count, 1, MaterialKind::hidden, nullptr);
    for (int32_t i = 0; i < count; ++i) {
        world->drawList[i] = {keys[i], i, nullptr};
    }
    world->drawCount = count;
    sortDrawList(world);
    for (int32_t i = 1; i < count; ++i) {
        const DrawEntry& p = world->drawList[i - 1];
        const DrawEntry& q = world->drawList[i];
        EXPECT_TRUE(p.key < q.key || (p.key == q.key && p.face < q.face)) << i;
    }
}

TEST_F(Engine3DTest, FacesNearTheCameraPlaneOrBeyondTheFixedPointRangeAreDropped)
{
    struct Case {
        const char* name;
        float z;  // depth of the first corner, at x = 50 view units
        bool kept;
    };
    // x = 80 + 50 * 128 / z: z = 0.2 puts it at 32080, z = 0.19 at 33764 (beyond +-32767).
    const Case cases[] = {
        {"far", 100, true},  {"within range", 0.2f, true}, {"beyond range", 0.19f, false},
        {"on the camera plane", 0, false}, {"behind", -1, false}, {"not a number", std::nanf(""), false},
    };
    for (const Case& c : cases) {
        engine3dTestReset();
        World* world = newWorld();
        lookAlongZ(world);
        Mesh* mesh = addTriangles(world, MaterialKind::texturedBoth, {{{{50, 0, c.z}, {-10, 0, 10}, {-10, 10, 10}}}});
        GuardedTarget target;
        renderWorld(world, target.pixels());
        EXPECT_EQ(drawnFaces(world, mesh).size(), c.kept ? 1u : 0u) << c.name;
        EXPECT_TRUE(target.guardsIntact()) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------------
// Normals and environment coordinates
// ---------------------------------------------------------------------------------------------------

TEST_F(Engine3DTest, VertexNormalsAverageTheUnnormalisedFaceNormals)
{
    // Two faces sharing the edge 0-1: one in the plane z = 0 (area 2 in the cross product), one in the
    // plane x = 0 (area 4).
    World* world = newWorld();
    addMesh(world, 2, 4, MaterialKind::environmentBoth, coordinateTexture());
    Mesh* mesh = world->meshes[0];
    mesh->vertices[0] = {0, 0, 0};
    mesh->vertices[1] = {0, 2, 0};
    mesh->vertices[2] = {1, 0, 0};
    mesh->vertices[3] = {0, 0, 2};
    mesh->faces[0] = {0, 1, 2, 0, 0, 0, 0, 0, 0};
    mesh->faces[1] = {0, 3, 1, 0, 0, 0, 0, 0, 0};
    void* next = allocOrDie(4);
    arenaFree(next);
    computeNormals(mesh);
    EXPECT_EQ(allocOrDie(16), next) << "the counters were not returned to the Arena";
    const auto expectVec = [](Vec3 v, Vec3 e, const char* what) {
        EXPECT_EQ(v.x, e.x) << what;
        EXPECT_EQ(v.y, e.y) << what;
        EXPECT_EQ(v.z, e.z) << what;
    };
    expectVec(mesh->faceNormals[0], {0, 0, -2}, "face 0");
    expectVec(mesh->faceNormals[1], {-4, 0, 0}, "face 1");
    expectVec(mesh->vertexNormals[0], {-2, 0, -1}, "shared vertex 0");
    expectVec(mesh->vertexNormals[1], {-2, 0, -1}, "shared vertex 1");
    expectVec(mesh->vertexNormals[2], {0, 0, -2}, "vertex 2");
    expectVec(mesh->vertexNormals[3], {-4, 0, 0}, "vertex 3");
}

TEST_F(Engine3DTest, EnvironmentCoordinatesMapTheViewNormalOntoTheMap)
{
    // (-3, 0, 0) gives s = 255, not 256: 128/3 is rounded toward zero, so 3 * (128/3) is just below 128.
    // The test expects what the arithmetic gives.  A zero normal has no direction and gets the centre.
    World* world = newWorld();
    struct Case {
        Vec3 normal;
        int32_t s, t;
    };
    const Case cases[] = {
        {{0, 0, 1}, 128, 128},     {{0, 0, -5}, 128, 128},  {{1, 0, 0}, 0, 128},   {{-3, 0, 0}, 255, 128},
        {{0, 2, 0}, 128, 256},     {{0, -1, 0}, 128, 0},    {{3, 4, 0}, 51, 230},  {{0, 0, 0}, 128, 128},
        {{1e-30f, 0, 0}, 0, 128},  {{std::nanf(""), 0, 0}, INT32_MIN, INT32_MIN},
    };
    const auto count = static_cast<int32_t>(std::size(cases));
    addMesh(world, 0, count, MaterialKind::environmentBoth, nullptr);
    Mesh* mesh = world->meshes[0];
    for (int32_t i = 0; i < count; ++i) {
        mesh->viewNormals[i] = cases[i].normal;
    }
    computeEnvCoords(mesh);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(mesh->envCoords[i].s, cases[i].s) << i;
        EXPECT_EQ(mesh->envCoords[i].t, cases[i].t) << i;
    }
}

TEST_F(Engine3DTest, NormalsAreKeptUnlessDynamic)
{
    World* world = newWorld();
    lookAlongZ(world);
    Mesh* mesh = addTriangles(world, MaterialKind::environmentBoth, {{{{0, 0, 100}, {10, 0, 100}, {0, 10, 100}}}});
    renderWorld(world, displayState.frameBuffer);
    EXPECT_EQ(mesh->normalsValid, 1);
    EXPECT_EQ(mesh->vertexNormals[0].z, 100.0f);
    mesh->vertices[2] = {0, 0, 110};  // now the face stands in the plane y = 0
    renderWorld(world, displayState.frameBuffer);
    EXPECT_EQ(mesh->vertexNormals[0].z, 100.0f);
    mesh->dynamicNormals = 1;
    renderWorld(world, displayState.frameBuffer);
    EXPECT_EQ(mesh->vertexNormals[0].z, 0.0f);
    EXPECT_EQ(mesh->vertexNormals[0].y, -100.0f);
}

TEST_F(Engine3DTest, EachKindSamplesItsCoordinates)
{
    // A face square to the view axis: every vertex normal lies along it, so the environment coordinates
    // are (128, 128) at every corner; the face's own coordinates run from texel (0, 0).
    struct Case {
        MaterialKind kind;
        PixelRGB expected;  // at the face's first corner
    };
    const uint8_t* table = nullptr;
    const Case cases[] = {
        {MaterialKind::texturedBoth, 0x000000},     // texel (0, 0) of the face coordinates
        {MaterialKind::environmentBoth, 0x008080},  // texel (128, 128)
        {MaterialKind::highlightedBoth, 0xFBFBFB},  // texel (0, 0) through highlight row 255: 0 -> 251
    };
    for (const Case& c : cases) {
        engine3dTestReset();
        World* world = newWorld();
        table = engine3d.highlightTable;
        lookAlongZ(world);
        addTriangles(world, c.kind, {{{{-40, 40, 100}, {40, 40, 100}, {-40, -40, 100}}}});
        GuardedTarget target;
        target.clear(0xABCDEF);
        renderWorld(world, target.pixels());
        // Corner 0 projects to (80 - 51.2, 50 - 42.67) = (28, 7).
        EXPECT_EQ(target.pixels()[7 * 160 + 28], c.expected) << static_cast<int>(c.kind);
        EXPECT_TRUE(target.guardsIntact());
    }
    EXPECT_EQ(table[255 * 256], 251);
}

TEST_F(Engine3DTest, InsideSphereSeenFromOutsideShowsOnlyItsFarSide)
{
    // The rule per face: drawn exactly when the camera is on the side its (inward) normal points to.
    World* world = newWorld();
    buildSphere(world, 16, 300, MaterialKind::texturedInside, pictureTexture());
    setCameraPosition(world->camera, 100, 150, 700);
    setCameraTarget(world->camera, 0, 0, 0);
    renderWorld(world, displayState.frameBuffer);
    const Mesh* mesh = world->meshes[0];
    std::set<int32_t> drawn;
    for (const int32_t f : drawnFaces(world, mesh)) {
        drawn.insert(f);
    }
    int32_t checked = 0;
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Face& face = mesh->faces[f];
        const Vec3 a = mesh->vertices[face.i0], b = mesh->vertices[face.i1], c = mesh->vertices[face.i2];
        const double ax = b.x - a.x, ay = b.y - a.y, az = b.z - a.z, bx = c.x - a.x, by = c.y - a.y, bz = c.z - a.z;
        const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const double size = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (size < 1) {
            continue;  // a pole's sliver: its rounded screen corners have no area
        }
        const double ex = 100.0 - a.x, ey = 150.0 - a.y, ez = 700.0 - a.z;
        const double facing = (nx * ex + ny * ey + nz * ez) / size / std::sqrt(ex * ex + ey * ey + ez * ez);
        if (std::fabs(facing) < 0.25) {
            continue;  // nearly edge-on: the area of the rounded screen corners decides
        }
        ++checked;
        EXPECT_EQ(drawn.count(f) == 1, facing > 0) << "face " << f;
    }
    EXPECT_GT(checked, 300);
}

TEST_F(Engine3DTest, InsideSphereSeenFromInsideCoversTheScreen)
{
    World* world = newWorld();
    buildSphere(world, 16, 300, MaterialKind::texturedInside, pictureTexture());
    setCameraPosition(world->camera, 0, 50, -100);
    setCameraTarget(world->camera, 100, 0, 200);
    GuardedTarget target;
    renderWorld(world, target.pixels());
    EXPECT_TRUE(std::none_of(target.pixels(), target.pixels() + 16000,
                             [](PixelRGB p) { return p == GuardedTarget::marker; }));
    EXPECT_TRUE(target.guardsIntact());
}

}  // namespace
