// engine3d_builders_test.cpp — sphere, torus and tube: counts, named vertices and faces, winding and
// texture coordinates.
//
// Under rounding toward zero the texture step 256/15 is stored just below 17.0666..., so the closing
// column's u, 15 steps on, is 256 - 2^-16 rather than 256 (it reads texel column 255); and only the top
// pole's faces have exactly zero area, the bottom pole's ring being a hair wide (sin(15 * b) is not 0).
// The tests expect those values, the ones the arithmetic gives.
#include <bit>
#include <cmath>
#include <functional>
#include <vector>

#include "startup/startup.h"
#include "tests/engine3d_support.h"

namespace {

struct Normal {
    double x, y, z;
};

Normal faceNormal(const Mesh* mesh, const Face& f)
{
    const Vec3 a = mesh->vertices[f.i0];
    const Vec3 b = mesh->vertices[f.i1];
    const Vec3 c = mesh->vertices[f.i2];
    const double ax = double(b.x) - a.x, ay = double(b.y) - a.y, az = double(b.z) - a.z;
    const double bx = double(c.x) - a.x, by = double(c.y) - a.y, bz = double(c.z) - a.z;
    return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}

Vec3 centroid(const Mesh* mesh, const Face& f)
{
    const Vec3 a = mesh->vertices[f.i0];
    const Vec3 b = mesh->vertices[f.i1];
    const Vec3 c = mesh->vertices[f.i2];
    return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
}

struct BuilderCase {
    const char* name;
    std::function<void(World*)> build;
    int32_t vertices;
    int32_t faces;
};

TEST_F(Engine3DTest, BuildersGiveTheirVertexAndFaceCounts)
{
    const BuilderCase cases[] = {
        {"sphere 16", [](World* w) { buildSphere(w, 16, 300, MaterialKind::texturedInside, nullptr); }, 256, 450},
        {"sphere 2", [](World* w) { buildSphere(w, 2, 300, MaterialKind::texturedInside, nullptr); }, 4, 2},
        {"torus 16", [](World* w) { buildTorus(w, 16, 400, 150, MaterialKind::texturedInside, nullptr); }, 256, 512},
        {"torus 25", [](World* w) { buildTorus(w, 25, 128, 127, MaterialKind::environmentOutside, nullptr); }, 625,
         1250},
        {"torus 1", [](World* w) { buildTorus(w, 1, 128, 127, MaterialKind::hidden, nullptr); }, 1, 2},
        {"tube 31", [](World* w) { buildTube(w, 31, 300, 2000, MaterialKind::highlightedInside, nullptr); }, 961, 1800},
    };
    for (const BuilderCase& c : cases) {
        World* world = newWorld();
        c.build(world);
        ASSERT_EQ(world->meshCount, 1) << c.name;
        const Mesh* mesh = world->meshes[0];
        EXPECT_EQ(mesh->vertexCount, c.vertices) << c.name;
        EXPECT_EQ(mesh->faceCount, c.faces) << c.name;
        EXPECT_EQ(world->drawCapacity, c.faces) << c.name;
        for (int32_t f = 0; f < mesh->faceCount; ++f) {
            for (const int32_t i : {mesh->faces[f].i0, mesh->faces[f].i1, mesh->faces[f].i2}) {
                ASSERT_TRUE(i >= 0 && i < mesh->vertexCount) << c.name << " face " << f;
            }
        }
    }
}

TEST_F(Engine3DTest, SphereFacesPointInwardAndOnlyTheTopPoleHasZeroArea)
{
    World* world = newWorld();
    buildSphere(world, 16, 300, MaterialKind::texturedInside, nullptr);
    const Mesh* mesh = world->meshes[0];
    EXPECT_EQ(mesh->vertices[0].x, 0.0f);
    EXPECT_EQ(mesh->vertices[0].y, 300.0f);
    EXPECT_EQ(mesh->vertices[0].z, 0.0f);
    EXPECT_NEAR(mesh->vertices[15 * 16].y, -300.0f, 1e-4f);
    int32_t zeroArea = 0;
    int32_t tinyArea = 0;
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Normal n = faceNormal(mesh, mesh->faces[f]);
        const double size = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (size == 0) {
            ++zeroArea;
            EXPECT_LT(f, 30) << "a zero-area face outside the top ring";
            continue;
        }
        if (size < 1.0) {  // the bottom pole's faces: two corners a hair apart
            ++tinyArea;
            EXPECT_GE(f, 14 * 30);
            continue;
        }
        const Vec3 c = centroid(mesh, mesh->faces[f]);
        EXPECT_LT(n.x * c.x + n.y * c.y + n.z * c.z, 0.0) << "face " << f << " points outward";
    }
    EXPECT_EQ(zeroArea, 15);
    EXPECT_EQ(tinyArea, 15);
}

TEST_F(Engine3DTest, SphereOfTwoRingsHasTwoDegenerateFaces)
{
    World* world = newWorld();
    buildSphere(world, 2, 300, MaterialKind::texturedInside, nullptr);
    const Mesh* mesh = world->meshes[0];
    for (int32_t f = 0; f < 2; ++f) {
        const Normal n = faceNormal(mesh, mesh->faces[f]);
        EXPECT_EQ(n.x * n.x + n.y * n.y + n.z * n.z, 0.0) << f;
    }
}

TEST_F(Engine3DTest, SphereTextureCoordinatesCloseTheSeam)
{
    World* world = newWorld();
    buildSphere(world, 16, 300, MaterialKind::texturedInside, nullptr);
    const Mesh* mesh = world->meshes[0];
    const Face& first = mesh->faces[0];
    EXPECT_EQ(first.i0, 0);
    EXPECT_EQ(first.i1, 16);
    EXPECT_EQ(first.i2, 1);
    EXPECT_EQ(first.u0, 0.0f);
    EXPECT_EQ(first.v1, 16.0f);
    EXPECT_EQ(first.u2, 0x1.111110p+4f);  // 256/15 = 17.0666..., stored toward zero
    // The closing column (j = 14) wraps its corners to column 0 but runs u on: 256 - 2^-16.
    const Face& closing = mesh->faces[28];
    const Face& closingUpper = mesh->faces[29];
    EXPECT_EQ(closing.i2, 0);
    EXPECT_EQ(closing.u2, 0x1.fffffep+7f);
    EXPECT_EQ(closingUpper.i0, 0);
    EXPECT_EQ(closingUpper.i2, 16);
    EXPECT_EQ(closingUpper.u2, 0x1.fffffep+7f);
    // v stops one step short of 256.
    EXPECT_EQ(mesh->faces[449].v2, 240.0f);
}

TEST_F(Engine3DTest, TubeRingsAndWinding)
{
    World* world = newWorld();
    buildTube(world, 31, 300, 2000, MaterialKind::highlightedInside, nullptr);
    const Mesh* mesh = world->meshes[0];
    for (int32_t i = 0; i < 31; ++i) {
        EXPECT_EQ(mesh->vertices[i * 31 + 7].y, static_cast<float>(64 * i - 1000)) << i;
    }
    EXPECT_EQ(mesh->vertices[0].x, 300.0f);
    EXPECT_EQ(mesh->vertices[0].z, 0.0f);
    EXPECT_EQ(mesh->vertices[30 * 31].y, 920.0f);
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Normal n = faceNormal(mesh, mesh->faces[f]);
        const Vec3 c = centroid(mesh, mesh->faces[f]);
        EXPECT_LT(n.x * c.x + n.z * c.z, 0.0) << "face " << f << " points away from the axis";
        EXPECT_NEAR(n.y, 0.0, 1e-6 * std::fabs(n.x) + 1e-6 * std::fabs(n.z) + 1e-3);
    }
    EXPECT_EQ(mesh->faces[0].u1, 0x1.111110p+3f);  // 256/30
    EXPECT_EQ(mesh->faces[2 * 29].u1, 0x1.fffffep+7f);
    EXPECT_EQ(mesh->faces[2 * 29].i1, 0);
}

TEST_F(Engine3DTest, TorusNamedVerticesFacesAndWinding)
{
    World* world = newWorld();
    void* next = allocOrDie(4);  // where the next block goes: the temporary ring's place
    arenaFree(next);
    buildTorus(world, 16, 400, 150, MaterialKind::texturedInside, nullptr);
    const Mesh* mesh = world->meshes[0];
    EXPECT_EQ(allocOrDie(16 * 2 * 12), next) << "the ring's points were not returned to the Arena";
    EXPECT_EQ(mesh->vertices[0].x, 0.0f);
    EXPECT_EQ(mesh->vertices[0].y, 150.0f);
    EXPECT_EQ(mesh->vertices[0].z, 400.0f);
    const Vec3 v44 = mesh->vertices[4 * 16 + 4];
    EXPECT_NEAR(v44.x, 250.0f, 1e-3f);
    EXPECT_NEAR(v44.y, 0.0f, 1e-3f);
    EXPECT_NEAR(v44.z, 0.0f, 1e-3f);
    // Every vertex on the closed form ((R - r sin phi) sin theta, r cos phi, (R - r sin phi) cos theta).
    for (int32_t i = 0; i < 16; ++i) {
        for (int32_t j = 0; j < 16; ++j) {
            const double theta = 2 * M_PI * i / 16;
            const double phi = 2 * M_PI * j / 16;
            const Vec3 v = mesh->vertices[i * 16 + j];
            EXPECT_NEAR(v.x, (400 - 150 * std::sin(phi)) * std::sin(theta), 1e-3);
            EXPECT_NEAR(v.y, 150 * std::cos(phi), 1e-3);
            EXPECT_NEAR(v.z, (400 - 150 * std::sin(phi)) * std::cos(theta), 1e-3);
        }
    }
    EXPECT_EQ(mesh->faces[0].i0, 0);
    EXPECT_EQ(mesh->faces[0].i1, 1);
    EXPECT_EQ(mesh->faces[0].i2, 17);
    EXPECT_EQ(mesh->faces[256].i0, 0);
    EXPECT_EQ(mesh->faces[256].i1, 17);
    EXPECT_EQ(mesh->faces[256].i2, 16);
    // The closing faces wrap their indices but reach u = v = 255 (the float 255, not 256).
    const Face& corner = mesh->faces[15 * 16 + 15];
    EXPECT_EQ(corner.i1, 15 * 16);
    EXPECT_EQ(corner.i2, 0);
    EXPECT_EQ(corner.u2, 255.0f);
    EXPECT_EQ(corner.v2, 255.0f);
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Normal n = faceNormal(mesh, mesh->faces[f]);
        const Vec3 c = centroid(mesh, mesh->faces[f]);
        // Towards the tube's own centre circle: into the solid.
        const double radial = std::sqrt(double(c.x) * c.x + double(c.z) * c.z);
        const double ox = c.x - 400 * c.x / radial;
        const double oz = c.z - 400 * c.z / radial;
        EXPECT_LT(n.x * ox + n.y * c.y + n.z * oz, 0.0) << "face " << f;
    }
}

}  // namespace

// The ring angles as exact float bit patterns, worked out from the exact rationals of the double
// constants with every step cut toward zero to 64 bits.  One degree (pi / 180) is such a step too; the
// double nearest to it is larger and puts every whole half degree (all 16 angles of n = 16, rings 0, 5,
// 10, 15 and 20 of n = 25) one float step low, which moves a vertex of the torus by a pixel.
TEST_F(Engine3DTest, TorusRingAnglesAreExactFloats)
{
    struct AngleCase {
        int32_t n;
        std::vector<uint32_t> bits;
    };
    const AngleCase cases[] = {
        {16, {0x42b40000, 0x42e10000, 0x43070000, 0x431d8000, 0x43340000, 0x434a8000, 0x43610000, 0x43778000,
              0x43870000, 0x43924000, 0x439d8000, 0x43a8c000, 0x43b40000, 0x43bf4000, 0x43ca8000, 0x43d5c000}},
        {25, {0x42b40000, 0x42d0cccc, 0x42ed9999, 0x43053333, 0x43139999, 0x43220000, 0x43306666, 0x433ecccc,
              0x434d3333, 0x435b9999, 0x436a0000, 0x43786666, 0x43836666, 0x438a9999, 0x4391cccc, 0x43990000,
              0x43a03333, 0x43a76666, 0x43ae9999, 0x43b5cccc, 0x43bd0000, 0x43c43333, 0x43cb6666, 0x43d29999,
              0x43d9cccc}},
    };
    for (const AngleCase& c : cases) {
        ASSERT_EQ(c.bits.size(), static_cast<size_t>(c.n));
        for (int32_t i = 0; i < c.n; ++i) {
            EXPECT_EQ(std::bit_cast<uint32_t>(torusRingAngle(c.n, i)), c.bits[static_cast<size_t>(i)])
                << "n " << c.n << " ring " << i << ": " << torusRingAngle(c.n, i);
        }
    }
}
