// builders.cpp — the sphere, torus and tube generators.
//
// Each lays out n rings of n points, vertex (i, j) at index i * n + j, and winds every face so that its
// geometric normal (v1 - v0) x (v2 - v0) points into the solid.  Angle and texture steps are stored as
// floats once per mesh; a loop counter becomes a float before it multiplies a step; trigonometric
// products are formed in extended precision and stored as floats.
#include "base/base.h"
#include "engine3d/internal.h"
#include "fpu/fpu.h"

using engine3d_internal::wide;

namespace {

Mesh* lastMesh(World* world)
{
    return world->meshes[world->meshCount - 1];
}

// A counter times a float step, stored as a float: a texture coordinate.
float stepped(int32_t counter, float step)
{
    return static_cast<float>(wide(toFloat(counter)) * step);
}

void setFace(Face& face, int32_t i0, int32_t i1, int32_t i2, float u0, float v0, float u1, float v1, float u2,
             float v2)
{
    face = {i0, i1, i2, u0, v0, u1, v1, u2, v2};
}

// One ring of a sphere or a tube: its height on the y axis and its radius.
struct Ring {
    float y;
    float radius;
};

// Which way a ring grid's rings run along y: the sphere's down from its top pole, the tube's up from its
// bottom.  The grid winds its corners the other way round for the second, so that the faces' normals of
// both point into the solid.
enum class RingOrder { downward, upward };

// The sphere's and the tube's mesh: n rings of n points about the y axis, ring i of height and radius
// ringAt(i), point j at angle j 2 pi / (n - 1) (column n - 1 repeats column 0), and 2 (n - 1)^2 faces,
// u stepping 256 / (n - 1) and v 256 / n.
template <class RingAt>
void buildRingGrid(World* world, int32_t n, MaterialKind kind, const PixelRGB* texture, RingOrder order,
                   RingAt ringAt)
{
    const auto a = static_cast<float>(twoPi / static_cast<Extended>(n - 1));
    addMesh(world, 2 * (n - 1) * (n - 1), n * n, kind, texture);
    Mesh* mesh = lastMesh(world);
    Vec3* vertices = mesh->vertices;
    for (int32_t i = 0; i < n; ++i) {
        const Ring ring = ringAt(i);
        for (int32_t j = 0; j < n; ++j) {
            const Extended t = wide(toFloat(j)) * a;
            vertices[i * n + j] = {static_cast<float>(x87Cos(t) * ring.radius), ring.y,
                                   static_cast<float>(x87Sin(t) * ring.radius)};
        }
    }
    const auto su = static_cast<float>(Extended{256.0} / (n - 1));
    const auto sv = static_cast<float>(Extended{256.0} / n);
    Face* faces = mesh->faces;
    int32_t k = 0;
    for (int32_t i = 0; i < n - 1; ++i) {
        const float vi = stepped(i, sv);
        const float vi1 = stepped(i + 1, sv);
        for (int32_t j = 0; j < n - 1; ++j) {
            // The closing column's corners wrap to column 0, its u runs on to 256 (the texture wraps).
            const int32_t jw = (j + 1) % (n - 1);
            const float uj = stepped(j, su);
            const float uj1 = stepped(j + 1, su);
            if (order == RingOrder::downward) {
                setFace(faces[k], i * n + j, (i + 1) * n + j, i * n + jw, uj, vi, uj, vi1, uj1, vi);
                setFace(faces[k + 1], i * n + jw, (i + 1) * n + j, (i + 1) * n + jw, uj1, vi, uj, vi1, uj1, vi1);
            } else {
                setFace(faces[k], i * n + j, i * n + jw, (i + 1) * n + j, uj, vi, uj1, vi, uj, vi1);
                setFace(faces[k + 1], i * n + jw, (i + 1) * n + jw, (i + 1) * n + j, uj1, vi, uj1, vi1, uj, vi1);
            }
            k += 2;
        }
    }
}

}  // namespace

void buildSphere(World* world, int32_t n, float radius, MaterialKind kind, const PixelRGB* texture)
{
    const auto b = static_cast<float>(pi / static_cast<Extended>(n - 1));
    // Ring 0 is the top pole (y = radius), ring n - 1 the bottom one.
    buildRingGrid(world, n, kind, texture, RingOrder::downward, [b, radius](int32_t i) {
        const Extended latitude = wide(toFloat(i)) * b;
        return Ring{static_cast<float>(x87Cos(latitude) * radius), static_cast<float>(x87Sin(latitude) * radius)};
    });
}

float torusRingAngle(int32_t n, int32_t i)
{
    // One degree is pi / 180 worked out here like the rest of the expression, cut toward zero in
    // extended precision, not the double nearest to it: that one is larger, and every angle that is a
    // whole number of half degrees would come out one float step low.
    const Extended degree = pi / Extended{180.0};
    return static_cast<float>((n * Extended{0.25} + wide(toFloat(i))) * twoPi / n / degree);
}

void buildTorus(World* world, int32_t n, float majorRadius, float minorRadius, MaterialKind kind,
                const PixelRGB* texture)
{
    // The profile circle, turned about y once per ring by rotateMeshVertices.  Only its points and its
    // rotation are used, so the ring is a Mesh record on the stack with a temporary Arena block.
    Mesh ring{};
    ring.vertexCount = n;
    ring.vertices = allocArrayOrDie<Vec3>(static_cast<uint32_t>(n) * 2);
    ring.viewVertices = ring.vertices + n;
    for (int32_t j = 0; j < n; ++j) {
        const Extended phi = wide(toFloat(j)) * twoPi / n;
        ring.vertices[j] = {static_cast<float>(x87Sin(phi) * minorRadius), static_cast<float>(x87Cos(phi) * minorRadius),
                            0.0f};
    }
    addMesh(world, 2 * n * n, n * n, kind, texture);
    Mesh* mesh = lastMesh(world);
    Vec3* vertices = mesh->vertices;
    for (int32_t i = 0; i < n; ++i) {
        rotateMeshVertices(&ring, 0.0f, torusRingAngle(n, i), 0.0f);
        const Extended theta = twoPi * wide(toFloat(i)) / n;
        const auto cx = static_cast<float>(x87Sin(theta) * majorRadius);
        const auto cz = static_cast<float>(x87Cos(theta) * majorRadius);
        for (int32_t j = 0; j < n; ++j) {
            const Vec3 p = ring.viewVertices[j];
            vertices[i * n + j] = {static_cast<float>(wide(p.x) + cx), static_cast<float>(wide(p.y) + 0.0f),
                                   static_cast<float>(wide(p.z) + cz)};
        }
    }
    arenaFree(ring.vertices);
    const auto su = static_cast<float>(wide(255.0f) / n);  // 255, not 256
    const float sv = su;
    Face* faces = mesh->faces;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t iw = (i + 1) % n;
        const float vi = stepped(i, sv);
        const float vi1 = stepped(i + 1, sv);
        for (int32_t j = 0; j < n; ++j) {
            // Indices wrap, texture coordinates do not: the closing faces reach 255.
            const int32_t jw = (j + 1) % n;
            const float uj = stepped(j, su);
            const float uj1 = stepped(j + 1, su);
            setFace(faces[i * n + j], i * n + j, i * n + jw, iw * n + jw, uj, vi, uj1, vi, uj1, vi1);
            setFace(faces[n * n + i * n + j], i * n + j, iw * n + jw, iw * n + j, uj, vi, uj1, vi1, uj, vi1);
        }
    }
}

void buildTube(World* world, int32_t n, float radius, int32_t height, MaterialKind kind, const PixelRGB* texture)
{
    // Rings in whole steps of height div n from -height / 2; the last stops one step short of the top.
    const int32_t ringStep = height / n;
    buildRingGrid(world, n, kind, texture, RingOrder::upward, [ringStep, height, radius](int32_t i) {
        return Ring{static_cast<float>(static_cast<Extended>(ringStep * i) - height * Extended{0.5}), radius};
    });
}
