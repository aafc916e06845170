// internal.h — what the engine's own files share and its users do not need.
#pragma once

#include "engine3d/engine3d.h"

namespace engine3d_internal {

// Kinds 3, 4, 5, 6, 8 and 9 need vertex normals (highlight or environment coordinates).
inline bool needsNormals(MaterialKind kind)
{
    switch (kind) {
    case MaterialKind::highlightedOutside:
    case MaterialKind::highlightedInside:
    case MaterialKind::environmentOutside:
    case MaterialKind::environmentInside:
    case MaterialKind::highlightedBoth:
    case MaterialKind::environmentBoth:
        return true;
    default:
        return false;
    }
}

// A float stored in a record, widened so that the arithmetic around it stays in extended precision.
inline Extended wide(float f)
{
    return static_cast<Extended>(f);
}

// The engine's one matrix-times-vector: the rows of m times (x, y, z), each summed left to right in
// extended precision and not yet rounded.
struct WideVec3 {
    Extended x, y, z;
};
inline WideVec3 multiplyRows(const Matrix3& m, Extended x, Extended y, Extended z)
{
    return {wide(m.m[0]) * x + wide(m.m[1]) * y + wide(m.m[2]) * z,
            wide(m.m[3]) * x + wide(m.m[4]) * y + wide(m.m[5]) * z,
            wide(m.m[6]) * x + wide(m.m[7]) * y + wide(m.m[8]) * z};
}
// m * (x, y, z), each component rounded to float once.
inline Vec3 matrixTimesVector(const Matrix3& m, Extended x, Extended y, Extended z)
{
    const WideVec3 r = multiplyRows(m, x, y, z);
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)};
}

// The fields every Mesh record starts with, a glow's too: kind, texture and counts as given, at the
// origin, unturned, normals not yet computed, no glow colour.  The arrays are the caller's to take.
void initMeshRecord(Mesh* mesh, MaterialKind kind, const PixelRGB* texture, int32_t vertexCount, int32_t faceCount);

// Returns the World's two draw arrays to the Arena (once it has any) and takes them again, entries larger.
void growDrawLists(World* world, int32_t entries);

}  // namespace engine3d_internal
