// world.cpp — creating Worlds and adding meshes: every record and array from the Arena, in a fixed
// order, and the two draw arrays replaced by larger ones on every addition.
#include "base/base.h"
#include "engine3d/internal.h"
#include "fpu/fpu.h"

using engine3d_internal::wide;

void createWorld(World* world)
{
    world->meshes = allocOrDieAs<PointerSlot<Mesh>>(worldCapacity * sizeof(PointerSlot<Mesh>));
    world->glows = allocOrDieAs<PointerSlot<GlowSprite>>(worldCapacity * sizeof(PointerSlot<GlowSprite>));
    world->camera = allocOrDieAs<Camera>(sizeof(Camera));
    world->drawList = nullptr;
    world->drawScratch = nullptr;
    world->drawCount = 0;
    world->meshCount = 0;
    world->glowCount = 0;
    world->drawCapacity = 0;
    setCameraPosition(world->camera, 0.0f, 0.0f, 512.0f);
    setCameraTarget(world->camera, 0.0f, 0.0f, 0.0f);
    setCameraRoll(world->camera, 0.0f);
    if (engine3d.engineReady == 0) {
        initEngine();
        engine3d.engineReady = 1;
    }
}

void engine3d_internal::growDrawLists(World* world, int32_t entries)
{
    // The old contents need not survive: the next renderWorld rebuilds the list.
    if (world->drawCapacity > 0) {
        arenaFree(world->drawList);
        arenaFree(world->drawScratch);
    }
    world->drawCapacity += entries;
    const auto bytes = static_cast<uint32_t>(world->drawCapacity) * static_cast<uint32_t>(sizeof(DrawEntry));
    world->drawList = allocOrDieAs<DrawEntry>(bytes);
    world->drawScratch = allocOrDieAs<DrawEntry>(bytes);
}

void addMesh(World* world, int32_t faceCount, int32_t vertexCount, MaterialKind kind, const PixelRGB* texture)
{
    Mesh* mesh = allocOrDieAs<Mesh>(sizeof(Mesh));
    world->meshes[world->meshCount].pointer = mesh;
    const auto vertices = static_cast<uint32_t>(vertexCount);
    const auto faces = static_cast<uint32_t>(faceCount);
    mesh->envCoords = allocOrDieAs<EnvCoord>(vertices * 8);
    mesh->screenPoints = allocOrDieAs<ScreenPoint>(vertices * 8);
    mesh->vertices = allocOrDieAs<Vec3>(vertices * 12);
    mesh->viewVertices = allocOrDieAs<Vec3>(vertices * 12);
    mesh->vertexNormals = allocOrDieAs<Vec3>(vertices * 12);
    mesh->viewNormals = allocOrDieAs<Vec3>(vertices * 12);
    mesh->faceNormals = allocOrDieAs<Vec3>(faces * 12);
    mesh->faces = allocOrDieAs<Face>(faces * 36);
    mesh->faceCount = faceCount;
    mesh->texture = texture;
    mesh->kind = kind;
    mesh->vertexCount = vertexCount;
    setMeshPosition(mesh, 0.0f, 0.0f, 0.0f);
    setMeshRotation(mesh, 0.0f, 0.0f, 0.0f);
    mesh->dynamicNormals = 0;
    mesh->normalsValid = 0;
    mesh->alignmentPad = 0;
    mesh->glowColour = 0;
    engine3d_internal::growDrawLists(world, faceCount);
    world->meshCount += 1;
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

void rotateMeshVertices(Mesh* mesh, float ax, float ay, float az)
{
    setMeshRotation(mesh, ax, ay, az);
    const Matrix3 r = mesh->rotation;
    const Vec3* in = mesh->vertices;
    Vec3* out = mesh->viewVertices;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        const Vec3 v = in[i];
        out[i] = {static_cast<float>(wide(r.m[0]) * v.x + wide(r.m[1]) * v.y + wide(r.m[2]) * v.z),
                  static_cast<float>(wide(r.m[3]) * v.x + wide(r.m[4]) * v.y + wide(r.m[5]) * v.z),
                  static_cast<float>(wide(r.m[6]) * v.x + wide(r.m[7]) * v.y + wide(r.m[8]) * v.z)};
    }
}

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
