// draw_list.cpp — culling, depth keys and the radix sort that orders a frame back to front.
//
// Key: trunc(-(z0 + z1 + z2)) for a face, trunc(-3 z) for a glow, low 32 bits, compared unsigned.
// Visible depths are positive, so keys are negative and ascending unsigned keys run from the deepest
// entry to the nearest; a depth sum below 1 gives key 0, which sorts before every other.
#include "engine3d/internal.h"
#include "fpu/fpu.h"

using engine3d_internal::wide;

namespace {

// Which sign of the screen-space area D a kind draws: D > 0 exactly when the geometric normal faces
// the camera.
enum class Facing {
    never,     // hidden, glow and unnamed kinds
    away,      // D < 0: the outside kinds
    towards,   // D > 0: the inside kinds
    either,    // any D: the "both" kinds
};

Facing facingRule(MaterialKind kind)
{
    switch (kind) {
    case MaterialKind::texturedOutside:
    case MaterialKind::highlightedOutside:
    case MaterialKind::environmentOutside:
        return Facing::away;
    case MaterialKind::texturedInside:
    case MaterialKind::highlightedInside:
    case MaterialKind::environmentInside:
        return Facing::towards;
    case MaterialKind::texturedBoth:
    case MaterialKind::highlightedBoth:
    case MaterialKind::environmentBoth:
        return Facing::either;
    default:
        return Facing::never;
    }
}

bool withinFixedPoint(int32_t c)
{
    return c >= -fixedPointLimit && c <= fixedPointLimit;
}

uint32_t depthKey(Extended negatedDepth)
{
    return static_cast<uint32_t>(truncToInt64(negatedDepth));
}

}  // namespace

void buildDrawList(World* world)
{
    const int32_t maxX = screenGeometry.width - 1;
    const int32_t maxY = screenGeometry.height - 1;
    DrawEntry* list = world->drawList;
    int32_t count = 0;

    for (int32_t m = 0; m < world->meshCount; ++m) {
        Mesh* mesh = world->meshes[m];
        const Facing rule = facingRule(mesh->kind);
        if (rule == Facing::never) {
            continue;
        }
        const Face* faces = mesh->faces;
        const Vec3* view = mesh->viewVertices;
        const ScreenPoint* screen = mesh->screenPoints;
        for (int32_t f = 0; f < mesh->faceCount; ++f) {
            const Face& face = faces[f];
            const float z0 = view[face.i0].z;
            const float z1 = view[face.i1].z;
            const float z2 = view[face.i2].z;
            // A corner behind the camera drops the face whole (a NaN depth counts as behind).
            if (!(z0 > 0.0f && z1 > 0.0f && z2 > 0.0f)) {
                continue;
            }
            const int32_t x0 = truncToInt32(screen[face.i0].x);
            const int32_t y0 = truncToInt32(screen[face.i0].y);
            const int32_t x1 = truncToInt32(screen[face.i1].x);
            const int32_t y1 = truncToInt32(screen[face.i1].y);
            const int32_t x2 = truncToInt32(screen[face.i2].x);
            const int32_t y2 = truncToInt32(screen[face.i2].y);
            // Entirely beyond one edge of the screen; a face that only straddles an edge stays.
            if ((x0 < 0 && x1 < 0 && x2 < 0) || (x0 > maxX && x1 > maxX && x2 > maxX) || (y0 < 0 && y1 < 0 && y2 < 0) ||
                (y0 > maxY && y1 > maxY && y2 > maxY)) {
                continue;
            }
            // A corner projected beyond the 16.16 range (near the camera plane) cannot be rasterized.
            if (!(withinFixedPoint(x0) && withinFixedPoint(y0) && withinFixedPoint(x1) && withinFixedPoint(y1) &&
                  withinFixedPoint(x2) && withinFixedPoint(y2))) {
                continue;
            }
            // Corners within +-32767 can make the 32-bit products overflow; 64 bits hold them exactly.
            const int64_t d = static_cast<int64_t>(x0 - x2) * (y1 - y2) - static_cast<int64_t>(x1 - x2) * (y0 - y2);
            if ((rule == Facing::away && d >= 0) || (rule == Facing::towards && d <= 0)) {
                continue;
            }
            list[count++] = {depthKey(-(wide(z0) + z1 + z2)), f, mesh};
        }
    }

    for (int32_t g = 0; g < world->glowCount; ++g) {
        Mesh* mesh = world->glows[g]->mesh;
        if (mesh->viewVertices[0].z > 0.0f) {
            list[count++] = {depthKey(-wide(mesh->viewPosition.z) * 3), 0, mesh};
        }
    }

    world->drawCount = count;
    sortDrawList(world);
}

void sortDrawList(World* world)
{
    const int32_t count = world->drawCount;
    radixPass(0, count, world->drawList, world->drawScratch);
    radixPass(8, count, world->drawScratch, world->drawList);
    radixPass(16, count, world->drawList, world->drawScratch);
    radixPass(24, count, world->drawScratch, world->drawList);
}

void radixPass(int32_t shift, int32_t count, const DrawEntry* source, DrawEntry* destination)
{
    std::array<uint32_t, 256> offset{};
    for (int32_t i = 0; i < count; ++i) {
        ++offset[source[i].key >> shift & 255];
    }
    uint32_t sum = 0;
    for (uint32_t& o : offset) {
        const uint32_t bucket = o;
        o = sum;
        sum += bucket;
    }
    // Source order within a bucket is kept: the sort is stable, equal keys stay in insertion order.
    for (int32_t i = 0; i < count; ++i) {
        destination[offset[source[i].key >> shift & 255]++] = source[i];
    }
}
