// world.cpp — creating Worlds and adding meshes: every record and array from the Arena, in a fixed
// order, and the two draw arrays replaced by larger ones on every addition.
#include "base/base.h"
#include "engine3d/internal.h"
#include "fpu/fpu.h"

// Sets up an empty world and fills it one mesh at a time. createWorld must run first on a world,
// since addMesh relies on its pointer table, its zero counts and its null draw arrays. Each
// addMesh allocates a mesh, resets its record and enlarges the draw arrays by the mesh's face
// count. Setting a mesh's angles also rebuilds its matrix, so the two stay in step.
void createWorld(World* world)
{
    world->meshes = allocArrayOrDie<PointerSlot<Mesh>>(worldCapacity);
    world->glows = allocArrayOrDie<PointerSlot<GlowSprite>>(worldCapacity);
    world->camera = allocArrayOrDie<Camera>(1);
    world->drawList = nullptr;
    world->drawScratch = nullptr;
    world->drawCount = 0;
    world->meshCount = 0;
    world->glowCount = 0;
    world->drawCapacity = 0;
    setCameraPosition(world->camera, 0.0f, 0.0f, 512.0f);
    setCameraTarget(world->camera, 0.0f, 0.0f, 0.0f);
    setCameraRoll(world->camera, 0.0f);
    // The flag is shared by all worlds, so a second createWorld skips initEngine.
    if (engine3d.engineReady == 0) {
        initEngine();
        engine3d.engineReady = 1;
    }
}

// entries is the number to add, not the new total: meshes of 12 and then 20 faces give capacities
// of 12 and then 32. Both arrays always have the same capacity.
void engine3d_internal::growDrawLists(World* world, int32_t entries)
{
    // The old contents need not survive: the next renderWorld rebuilds the list.
    if (world->drawCapacity > 0) {
        arenaFree(world->drawList);
        arenaFree(world->drawScratch);
    }
    world->drawCapacity += entries;
    const auto capacity = static_cast<uint32_t>(world->drawCapacity);
    world->drawList = allocArrayOrDie<DrawEntry>(capacity);
    world->drawScratch = allocArrayOrDie<DrawEntry>(capacity);
}

// Vertex and face arrays are allocated but not filled here; the new mesh is reached through the
// last used slot of meshes.
void addMesh(World* world, int32_t faceCount, int32_t vertexCount, MaterialKind kind, const PixelRGB* texture)
{
    Mesh* mesh = allocArrayOrDie<Mesh>(1);
    world->meshes[world->meshCount].pointer = mesh;
    const auto vertices = static_cast<uint32_t>(vertexCount);
    const auto faces = static_cast<uint32_t>(faceCount);
    mesh->envCoords = allocArrayOrDie<EnvCoord>(vertices);
    mesh->screenPoints = allocArrayOrDie<ScreenPoint>(vertices);
    mesh->vertices = allocArrayOrDie<Vec3>(vertices);
    mesh->viewVertices = allocArrayOrDie<Vec3>(vertices);
    mesh->vertexNormals = allocArrayOrDie<Vec3>(vertices);
    mesh->viewNormals = allocArrayOrDie<Vec3>(vertices);
    mesh->faceNormals = allocArrayOrDie<Vec3>(faces);
    mesh->faces = allocArrayOrDie<Face>(faces);
    engine3d_internal::initMeshRecord(mesh, kind, texture, vertexCount, faceCount);
    engine3d_internal::growDrawLists(world, faceCount);
    world->meshCount += 1;
}

void engine3d_internal::initMeshRecord(Mesh* mesh, MaterialKind kind, const PixelRGB* texture, int32_t vertexCount,
                                       int32_t faceCount)
{
    mesh->kind = kind;
    mesh->texture = texture;
    mesh->vertexCount = vertexCount;
    mesh->faceCount = faceCount;
    // These calls also give the mesh a rotation matrix, so it has one before any caller sets
    // angles.
    setMeshPosition(mesh, 0.0f, 0.0f, 0.0f);
    setMeshRotation(mesh, 0.0f, 0.0f, 0.0f);
    mesh->dynamicNormals = 0;
    mesh->normalsValid = 0;
    mesh->alignmentPad = 0;
    mesh->glowColour = 0;
}

void setMeshPosition(Mesh* mesh, float x, float y, float z)
{
    mesh->position = {x, y, z};
}

void setMeshRotation(Mesh* mesh, float ax, float ay, float az)
{
    mesh->angles = {ax, ay, az};
    buildRotationMatrix(mesh);
}

// The angles are absolute: each call starts from the unchanged vertices and overwrites
// viewVertices, so repeated calls do not accumulate. The mesh's position is not applied.
void rotateMeshVertices(Mesh* mesh, float ax, float ay, float az)
{
    setMeshRotation(mesh, ax, ay, az);
    const Matrix3 r = mesh->rotation;
    const Vec3* in = mesh->vertices;
    Vec3* out = mesh->viewVertices;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        const Vec3 v = in[i];
        out[i] = engine3d_internal::matrixTimesVector(r, v.x, v.y, v.z);
    }
}

// Combines the turns in the order X, Y, Z; rotations do not commute, so another order would give a
// different orientation.
void buildRotationMatrix(Mesh* mesh)
{
    const Vec3 angles = mesh->angles;
    Matrix3 rotation;
    Matrix3 t;
    matrixRotationX(&rotation, angles.x);
    matrixRotationY(&t, angles.y);
    matrixMultiply(&rotation, &t);
    matrixRotationZ(&t, angles.z);
    matrixMultiply(&rotation, &t);
    mesh->rotation = rotation;
}
