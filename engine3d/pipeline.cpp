// pipeline.cpp — one frame of a World: transform, project, normals and environment coordinates, then the
// sorted draw list handed to the rasterizers and the glow drawer.  No depth buffer and no near-plane
// clipping: the painter's order and the per-kind back-face rule decide visibility, and a face with a
// corner behind the camera is dropped whole (buildDrawList).
#include "base/base.h"
#include "engine3d/internal.h"
#include "fpu/fpu.h"

using engine3d_internal::matrixTimesVector;
using engine3d_internal::multiplyRows;
using engine3d_internal::needsNormals;
using engine3d_internal::wide;
using engine3d_internal::WideVec3;

namespace {

// The projection is a focal length of 256 on a 320 x 240 reference screen, scaled to the real one.
constexpr float oneOver320 = 0.003125f;
// Both factors are floats, but renderWorld multiplies them in extended precision and rounds only
// the final product.
constexpr float oneOver240 = 0.0041666666666666666f;

// kinds 1, 2, 7: face texture coordinates; kinds 5, 6, 9: environment coordinates as texture coordinates.
void drawTexturedFace(const Mesh* mesh, const Face& face, bool environment, PixelRGB* target)
{
    const ScreenPoint* sp = mesh->screenPoints;
    const ScreenPoint p0 = sp[face.i0];
    const ScreenPoint p1 = sp[face.i1];
    const ScreenPoint p2 = sp[face.i2];
    // A vertex shared by several faces has one screen point, so each of them cuts it to the same
    // whole pixel and their common edge has the same end points in both triangles.
    const int32_t x0 = truncToInt32(p0.x);
    const int32_t y0 = truncToInt32(p0.y);
    const int32_t x1 = truncToInt32(p1.x);
    const int32_t y1 = truncToInt32(p1.y);
    const int32_t x2 = truncToInt32(p2.x);
    const int32_t y2 = truncToInt32(p2.y);
    // Environment coordinates belong to the vertex and are already whole texels, while u and v
    // belong to the face's corner, so two faces can map a shared vertex differently. The array is
    // filled only for the kinds needsNormals accepts; the flag must not be true for another kind.
    if (environment) {
        const EnvCoord* env = mesh->envCoords;
        const EnvCoord e0 = env[face.i0];
        const EnvCoord e1 = env[face.i1];
        const EnvCoord e2 = env[face.i2];
        drawTexturedTriangle(x0, y0, x1, y1, x2, y2, e0.s, e0.t, e1.s, e1.t, e2.s, e2.t, mesh->texture, target);
    } else {
        drawTexturedTriangle(x0, y0, x1, y1, x2, y2, truncToInt32(face.u0), truncToInt32(face.v0),
                             truncToInt32(face.u1), truncToInt32(face.v1), truncToInt32(face.u2),
                             truncToInt32(face.v2), mesh->texture, target);
    }
}

// kinds 3, 4, 8: face texture coordinates plus the highlight at the environment coordinates.
void drawHighlightedFace(const Mesh* mesh, const Face& face, PixelRGB* target)
{
    const ScreenPoint* sp = mesh->screenPoints;
    const EnvCoord* env = mesh->envCoords;
    const ScreenPoint p0 = sp[face.i0];
    const ScreenPoint p1 = sp[face.i1];
    const ScreenPoint p2 = sp[face.i2];
    const EnvCoord e0 = env[face.i0];
    const EnvCoord e1 = env[face.i1];
    const EnvCoord e2 = env[face.i2];
    // The corner order must stay the same in all three groups, since screen points, texture
    // coordinates and highlight coordinates are matched by position alone.
    drawHighlightedTriangle(truncToInt32(p0.x), truncToInt32(p0.y), truncToInt32(p1.x), truncToInt32(p1.y),
                            truncToInt32(p2.x), truncToInt32(p2.y), truncToInt32(face.u0), truncToInt32(face.v0),
                            truncToInt32(face.u1), truncToInt32(face.v1), truncToInt32(face.u2),
                            truncToInt32(face.v2), e0.s, e0.t, e1.s, e1.t, e2.s, e2.t, mesh->texture, target);
}

}  // namespace

// The order is fixed: projection scales first, then the transform of every mesh and glow, then the
// draw list, then drawing. Each stage reads what the one before left in the engine state or in the
// mesh records.
void renderWorld(World* world, PixelRGB* target)
{
    if (engine3d.engineReady == 0) {
        initEngine();
    }
    const int32_t width = screenGeometry.width;
    const int32_t height = screenGeometry.height;
    // Worked out again each frame from the current screen size, and needed before transformMesh
    // because projectVertices reads it. A 640 x 480 screen gives 640 * 256 / 320 = 512 for X and
    // 480 * 256 / 240 = 512 for Y.
    engine3d.focalX = static_cast<float>(static_cast<Extended>(width) * 256 * oneOver320);
    engine3d.focalY = static_cast<float>(static_cast<Extended>(height) * 256 * oneOver240);
    // Enlargement relative to the reference screen, 2 in both directions at 640 x 480; drawGlow
    // multiplies its sprite size by it.
    engine3d.glowScaleX = static_cast<float>(static_cast<Extended>(width) * oneOver320);
    engine3d.glowScaleY = static_cast<float>(static_cast<Extended>(height) * oneOver240);

    const Camera* camera = world->camera;
    for (int32_t i = 0; i < world->meshCount; ++i) {
        transformMesh(world->meshes[i], camera);
    }
    // A glow's mesh has a single vertex at its own origin, so the ordinary transform yields the
    // centre and depth that drawGlow reads.
    for (int32_t i = 0; i < world->glowCount; ++i) {
        transformMesh(world->glows[i]->mesh, camera);
    }
    buildDrawList(world);

    // Entries are drawn strictly in list order and nothing tests depth per pixel, so a later entry
    // covers or, for a glow, brightens what is already there.
    for (int32_t i = 0; i < world->drawCount; ++i) {
        const DrawEntry entry = world->drawList[i];
        const Mesh* mesh = entry.mesh;
        switch (mesh->kind) {
        case MaterialKind::texturedOutside:
        case MaterialKind::texturedInside:
        case MaterialKind::texturedBoth:
            drawTexturedFace(mesh, mesh->faces[entry.face], false, target);
            break;
        case MaterialKind::highlightedOutside:
        case MaterialKind::highlightedInside:
        case MaterialKind::highlightedBoth:
            drawHighlightedFace(mesh, mesh->faces[entry.face], target);
            break;
        case MaterialKind::environmentOutside:
        case MaterialKind::environmentInside:
        case MaterialKind::environmentBoth:
            drawTexturedFace(mesh, mesh->faces[entry.face], true, target);
            break;
        case MaterialKind::glow:
            // entry.face is not used here: a glow's faces pointer is null, so it must never reach
            // the cases above.
            drawGlow(mesh, target);
            break;
        default:
            break;
        }
    }
}

// Brings one mesh into camera space for this frame. viewMatrix and viewPosition must both be
// stored before projectVertices runs, and rotateNormals needs viewMatrix too.
void transformMesh(Mesh* mesh, const Camera* camera)
{
    Matrix3 view;
    const Matrix3 rotation = mesh->rotation;
    // The product is built in a local copy because the multiplication works in place and the
    // camera's matrix is shared by all meshes of the World.
    matrixCopy(&view, &camera->matrix);
    matrixMultiply(&view, &rotation);
    mesh->viewMatrix = view;
    computeViewPosition(mesh, camera);
    projectVertices(mesh);
    if (needsNormals(mesh->kind)) {
        // Normals are kept in the mesh's own space, so turning or moving the mesh does not outdate
        // them. Changing its vertices does: then either dynamicNormals must be nonzero or
        // normalsValid must be reset to 0.
        if (mesh->dynamicNormals != 0 || mesh->normalsValid == 0) {
            computeNormals(mesh);
            mesh->normalsValid = 1;
        }
        rotateNormals(mesh);
        computeEnvCoords(mesh);
    }
}

void computeViewPosition(Mesh* mesh, const Camera* camera)
{
    const Vec3 p = mesh->position;
    const Extended dx = wide(p.x) - camera->position.x;
    const Extended dy = wide(p.y) - camera->position.y;
    const Extended dz = wide(p.z) - camera->position.z;
    // Uses the camera matrix alone, not viewMatrix: the mesh's rotation turns its vertices about
    // its origin and does not move that origin.
    mesh->viewPosition = matrixTimesVector(camera->matrix, dx, dy, dz);
}

void projectVertices(Mesh* mesh)
{
    const Matrix3 view = mesh->viewMatrix;
    const Vec3 t = mesh->viewPosition;
    const Extended centreX = screenGeometry.width * Extended{0.5};
    const Extended centreY = screenGeometry.height * Extended{0.5};
    const float focalX = engine3d.focalX;
    const float focalY = engine3d.focalY;
    const Vec3* in = mesh->vertices;
    Vec3* out = mesh->viewVertices;
    ScreenPoint* screen = mesh->screenPoints;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        const Vec3 v = in[i];
        const WideVec3 r = multiplyRows(view, v.x, v.y, v.z);
        // Rounded once, after the translation is added. The depth test and the division below use
        // this stored value, so they agree with what later stages read from viewVertices.
        const Vec3 p = {static_cast<float>(r.x + t.x), static_cast<float>(r.y + t.y), static_cast<float>(r.z + t.z)};
        out[i] = p;
        // Behind the camera the old screen point stays; no face using it is drawn.
        if (p.z > 0.0f) {
            // Y is subtracted because screen rows count downwards. At 640 x 480, with both focal
            // lengths 512, the point (1, 1, 4) lands at x = 320 + 512 / 4 = 448 and y = 240 - 128
            // = 112.
            screen[i] = {static_cast<float>(centreX + wide(p.x) * focalX / p.z),
                         static_cast<float>(centreY - wide(p.y) * focalY / p.z)};
        }
    }
}

void computeNormals(Mesh* mesh)
{
    const int32_t vertexCount = mesh->vertexCount;
    // Scratch count of the face corners that meet at each vertex, given back to the Arena at the
    // end of this function.
    auto* counters = allocArrayOrDie<int32_t>(static_cast<uint32_t>(vertexCount));
    const Vec3* v = mesh->vertices;
    const Face* faces = mesh->faces;
    Vec3* faceNormals = mesh->faceNormals;
    Vec3* vertexNormals = mesh->vertexNormals;
    // Unnormalised, so larger faces weigh more in the vertex normals.
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Vec3 p0 = v[faces[f].i0];
        const Vec3 p1 = v[faces[f].i1];
        const Vec3 p2 = v[faces[f].i2];
        const Extended ax = wide(p1.x) - p0.x;
        const Extended ay = wide(p1.y) - p0.y;
        const Extended az = wide(p1.z) - p0.z;
        const Extended bx = wide(p2.x) - p0.x;
        const Extended by = wide(p2.y) - p0.y;
        const Extended bz = wide(p2.z) - p0.z;
        // Cross product of the edges p0-p1 and p0-p2: corners (0,0,0), (1,0,0), (0,1,0) give
        // (0,0,1). Swapping two corners flips the sign, so the winding of a face decides which way
        // its normal points.
        faceNormals[f] = {static_cast<float>(ay * bz - az * by), static_cast<float>(az * bx - ax * bz),
                          static_cast<float>(ax * by - ay * bx)};
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        // Cleared on every call, because the loop below adds to these sums and a mesh with dynamic
        // normals comes here each frame.
        vertexNormals[i] = {0.0f, 0.0f, 0.0f};
        counters[i] = 0;
    }
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Vec3 n = faceNormals[f];
        for (const int32_t corner : {faces[f].i0, faces[f].i1, faces[f].i2}) {
            Vec3& sum = vertexNormals[corner];
            sum = {static_cast<float>(wide(sum.x) + n.x), static_cast<float>(wide(sum.y) + n.y),
                   static_cast<float>(wide(sum.z) + n.z)};
            counters[corner] += 1;
        }
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        // A vertex used by no face keeps its zero normal and avoids a division by 0. The average
        // is not of unit length; computeEnvCoords divides by the length itself.
        if (counters[i] != 0) {
            Vec3& sum = vertexNormals[i];
            sum = {static_cast<float>(wide(sum.x) / counters[i]), static_cast<float>(wide(sum.y) / counters[i]),
                   static_cast<float>(wide(sum.z) / counters[i])};
        }
    }
    arenaFree(counters);
}

void rotateNormals(Mesh* mesh)
{
    const Matrix3 view = mesh->viewMatrix;
    const Vec3* in = mesh->vertexNormals;
    Vec3* out = mesh->viewNormals;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        const Vec3 n = in[i];
        // Only the matrix is applied, without viewPosition, because a normal is a direction.
        out[i] = matrixTimesVector(view, n.x, n.y, n.z);
    }
}

void computeEnvCoords(Mesh* mesh)
{
    constexpr double half = 128.0;
    const Vec3* in = mesh->viewNormals;
    EnvCoord* out = mesh->envCoords;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        const Vec3 n = in[i];
        const Extended length = x87Sqrt(wide(n.x) * n.x + wide(n.y) * n.y + wide(n.z) * n.z);
        // A zero normal (a vertex of no face with area) has no direction: it gets the map's centre.
        if (length == Extended{0.0}) {
            out[i] = {128, 128};
            continue;
        }
        const Extended k = half / length;
        // Scales the normal to length 128 and takes its x and y as offsets from the map's centre.
        // For (3, 0, 4) the length is 5 and k is 25.6, so s = 128 - 76.8, cut to 51, and t = 128.
        // The sign of z has no effect.
        out[i] = {truncToInt32(half - n.x * k), truncToInt32(half + n.y * k)};
    }
}
