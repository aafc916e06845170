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
inline long double wide(float f)
{
    return static_cast<long double>(f);
}

// Returns the World's two draw arrays to the Arena (once it has any) and takes them again, entries larger.
void growDrawLists(World* world, int32_t entries);

}  // namespace engine3d_internal
