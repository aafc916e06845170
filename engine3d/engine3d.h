// engine3d.h — the 3D engine: worlds, cameras, meshes and glow sprites; builders for sphere, torus and
// tube; the render pipeline (view transform, projection, normals, environment coordinates, culling and a
// radix depth sort); two 16.16 fixed-point triangle rasterizers; glow sprites.
//
// Use: take a World record from the Arena, `createWorld` it, fill it with the builders and `addGlow`,
// then every frame move its camera (`setCameraPosition`, `setCameraTarget`, `setCameraRoll`) and call
// `renderWorld`.  Nothing is ever removed from a World.
//
// Geometry is in 32-bit floats, every expression carried in extended precision and rounded to float
// where a record stores it.  View space is left-handed: x right, y up, z into the screen; only points
// with view z > 0 are in front of the camera.  Angles in records are degrees.
//
// Out-of-range geometry: the engine does not clip against the near plane, so a vertex very close to the
// camera can project arbitrarily far off screen.  A face is drawn only while all of its corners project
// within +-32767 pixels and its texture coordinates lie within +-32767 texels, the range of 16.16 fixed
// point; any other face is dropped whole (see `fixedPointLimit`).  A glow is drawn only while its
// picture is at most 32767 pixels wide and high.  Every float-to-int conversion truncates through
// truncToInt32/truncToInt64, so NaNs and huge values become the lowest integer, which these rules drop.
#pragma once

#include <array>
#include <cstdint>

#include "display/display.h"
#include "fpu/fpu.h"

// ---------------------------------------------------------------------------------------------------
// Geometry types
// ---------------------------------------------------------------------------------------------------

struct Vec3 {
    float x, y, z;
};

// Row-major: m[0..2] row 0, m[3..5] row 1, m[6..8] row 2; applied to v it gives (row0.v, row1.v, row2.v).
struct Matrix3 {
    std::array<float, 9> m;
};

struct ScreenPoint {
    float x, y;  // pixels
};

// A vertex normal's x and y mapped onto a 256 x 256 map centred on (128, 128): 0..256.
struct EnvCoord {
    int32_t s, t;
};

// A triangle: vertex indices, then texture coordinates in texels of a 256 x 256 Texture (wrapped modulo
// 256 by the rasterizers).  The corner order gives the geometric normal (v1 - v0) x (v2 - v0).
struct Face {
    int32_t i0, i1, i2;
    float u0, v0, u1, v1, u2, v2;
};

// How a mesh is drawn.  "Outside" kinds draw faces whose geometric normal points away from the camera
// (the builders wind normals into the solid, so these show an object from outside); "inside" kinds
// those facing the camera; "both" kinds every face.  Any value without a name draws nothing.
enum class MaterialKind : uint8_t {
    hidden = 0,                // transformed every frame, never drawn
    texturedOutside = 1,       // face (u, v), drawTexturedTriangle
    texturedInside = 2,
    highlightedOutside = 3,    // face (u, v) plus a highlight at envCoords, drawHighlightedTriangle
    highlightedInside = 4,
    environmentOutside = 5,    // the texture sampled at envCoords (environment mapping)
    environmentInside = 6,
    texturedBoth = 7,
    highlightedBoth = 8,
    environmentBoth = 9,
    glow = 100,                // a glow sprite's mesh; lives in World::glows, never in World::meshes
};

// ---------------------------------------------------------------------------------------------------
// Records.  Every record and array comes from the Arena, whose blocks are only 4-byte aligned: the
// records holding pointers are packed to alignment 4, with every member kept at a 4-byte offset.
// ---------------------------------------------------------------------------------------------------

// One pointer of a pointer array in the Arena; it reads like the pointer it holds.
template <class T>
struct [[gnu::packed, gnu::aligned(4)]] PointerSlot {
    T* pointer;

    operator T*() const { return pointer; }
    T* operator->() const { return pointer; }
};

struct Camera {
    Vec3 position;   // eye point, world space
    Vec3 target;     // look-at point, world space
    float roll;      // degrees
    Matrix3 matrix;  // view matrix, recomputed by every setter; row 2 = (target - position) / distance
};

struct [[gnu::packed, gnu::aligned(4)]] Mesh {
    Vec3* vertices;            // vertexCount object-space positions
    Face* faces;               // faceCount triangles
    Vec3* faceNormals;         // faceCount unnormalised face normals
    Vec3* vertexNormals;       // vertexCount averaged vertex normals
    Vec3* viewNormals;         // vertexCount vertex normals in view space
    Vec3* viewVertices;        // vertexCount view-space positions (also rotateMeshVertices' output)
    ScreenPoint* screenPoints; // vertexCount projections
    EnvCoord* envCoords;       // vertexCount environment coordinates
    const PixelRGB* texture;   // 256 x 256, not owned
    MaterialKind kind;
    uint8_t dynamicNormals;    // non-zero: normals are recomputed every frame
    uint8_t normalsValid;      // set once normals have been computed
    uint8_t alignmentPad;      // keeps the floats below on 4-byte offsets
    Vec3 position;             // world-space position of the object origin
    Vec3 viewPosition;         // position in view space, rebuilt every frame
    int32_t vertexCount;
    int32_t faceCount;
    Vec3 angles;               // rotation about x, y, z in degrees
    Matrix3 rotation;          // Rx(angles.x) * Ry(angles.y) * Rz(angles.z)
    Matrix3 viewMatrix;        // camera matrix * rotation, rebuilt every frame
    int32_t glowColour;        // glow sprites only: 1..6, see glowLetters
};

// key: sorted unsigned, ascending = back to front.  face: the face index (unused for a glow).
struct [[gnu::packed, gnu::aligned(4)]] DrawEntry {
    uint32_t key;
    int32_t face;
    Mesh* mesh;
};

// A glow sprite: its mesh has one vertex at (0, 0, 0), kind glow, no faces and no texture.
struct [[gnu::packed, gnu::aligned(4)]] GlowSprite {
    Mesh* mesh;
};

inline constexpr int32_t worldCapacity = 5000;  // meshes and glows per World; the caller respects it

struct [[gnu::packed, gnu::aligned(4)]] World {
    PointerSlot<Mesh>* meshes;       // worldCapacity slots, in the order the meshes were added
    PointerSlot<GlowSprite>* glows;  // worldCapacity slots, in the order the glows were added
    Camera* camera;                  // owned by the World
    DrawEntry* drawList;             // drawCapacity entries: after renderWorld, the frame back to front
    DrawEntry* drawScratch;          // drawCapacity entries: the sort's work array
    int32_t drawCount;               // valid entries of drawList
    int32_t meshCount;
    int32_t glowCount;
    int32_t drawCapacity;            // sum of faceCount over the meshes plus glowCount
};

// The Arena's blocks are sized by these records (a Face array of n faces is 36 n bytes), so their sizes
// are part of the memory layout.
static_assert(sizeof(Vec3) == 12 && sizeof(Face) == 36 && sizeof(EnvCoord) == 8 && sizeof(ScreenPoint) == 8);

// A 256 x 256 glow picture, one per colour.
struct [[gnu::packed, gnu::aligned(4)]] GlowImage {
    int32_t width;
    int32_t height;
    PixelRGB* pixels;  // width x height, row-major
};

// The colour letters of glowColour 1..6: white, red, green, blue, yellow, purple.
inline constexpr char glowLetters[] = "wrgbyp";

// ---------------------------------------------------------------------------------------------------
// Engine-wide state
// ---------------------------------------------------------------------------------------------------

struct Engine3D {
    uint8_t engineReady;           // set once initEngine has run
    float glowScale;               // 25000: a glow's size in reference-screen pixels at depth 1
    uint8_t* highlightMap;         // 256 x 256: [t * 256 + s] highlight level at environment coords
    uint8_t* highlightTable;       // 256 x 256: [h * 256 + c] channel c brightened by level h
    std::array<GlowImage, 6> glowImages;  // glowColour 1..6 at index 0..5
    float focalX;                  // width * 256 / 320: focal length 256 on a 320 x 240 reference screen
    float focalY;                  // height * 256 / 240
    float glowScaleX;              // width / 320
    float glowScaleY;              // height / 240
};
extern Engine3D engine3d;

// The largest corner coordinate (pixels or texels) the rasterizers accept: x << 16 stays within 32 bits.
inline constexpr int32_t fixedPointLimit = 32767;

// glowScale := 25000; on the first call allocates the two tables and the six GlowImages and builds the
// pictures; then fills both tables (exponent 0.85).
void initEngine();

// ---------------------------------------------------------------------------------------------------
// Matrix3 helpers
// ---------------------------------------------------------------------------------------------------

// degrees * pi * (1/180) with pi and 1/180 as double constants, in extended precision.
inline Extended degreesToRadians(Extended degrees)
{
    constexpr double oneOver180 = 0.005555555555555556;
    return degrees * pi * oneOver180;
}

void matrixClear(Matrix3* m);
void matrixIdentity(Matrix3* m);
void matrixCopy(Matrix3* destination, const Matrix3* source);
// a := a * b, through a temporary (a and b may be the same matrix).
void matrixMultiply(Matrix3* a, const Matrix3* b);
// Identity with m4 = cos, m5 = -sin, m7 = sin, m8 = cos.
void matrixRotationX(Matrix3* m, float degrees);
// Identity with m0 = cos, m2 = sin, m6 = -sin, m8 = cos.
void matrixRotationY(Matrix3* m, float degrees);
// Identity with m0 = cos, m1 = -sin, m3 = sin, m4 = cos.
void matrixRotationZ(Matrix3* m, float degrees);

// ---------------------------------------------------------------------------------------------------
// World, camera and mesh
// ---------------------------------------------------------------------------------------------------

// world: an uninitialised record from the Arena.  Allocates the two slot arrays and the camera, places
// the camera at (0, 0, 512) looking at the origin with roll 0, and runs initEngine the first time.
void createWorld(World* world);

void setCameraPosition(Camera* camera, float x, float y, float z);
void setCameraTarget(Camera* camera, float x, float y, float z);
void setCameraRoll(Camera* camera, float degrees);
// The view matrix from yaw -atan2(dx, dz), pitch asin(dy / |d|) (snapped to 0 within 0.0001) and -roll.
void updateCameraMatrix(Camera* camera);

// Appends a Mesh with uninitialised vertex and face arrays (the builder fills them); the World's two
// draw arrays are returned to the Arena and taken again at the larger capacity.
void addMesh(World* world, int32_t faceCount, int32_t vertexCount, MaterialKind kind, const PixelRGB* texture);
void setMeshPosition(Mesh* mesh, float x, float y, float z);
// Stores the angles (degrees) and rebuilds the rotation.
void setMeshRotation(Mesh* mesh, float ax, float ay, float az);
// As setMeshRotation, then viewVertices[i] := rotation * vertices[i] for every vertex.
void rotateMeshVertices(Mesh* mesh, float ax, float ay, float az);
// rotation := Rx(angles.x) * Ry(angles.y) * Rz(angles.z).
void buildRotationMatrix(Mesh* mesh);

// ---------------------------------------------------------------------------------------------------
// Mesh builders: n rings of n points, vertex (i, j) at i * n + j, every face wound so that its geometric
// normal points into the solid.  The new mesh is the last of the World's meshes.
// ---------------------------------------------------------------------------------------------------

// n >= 2: n * n vertices (rings from the top pole to the bottom pole), 2 (n - 1)^2 faces.
void buildSphere(World* world, int32_t n, float radius, MaterialKind kind, const PixelRGB* texture);
// n >= 1: n * n vertices, 2 n^2 faces; texture coordinates step 255 / n.
void buildTorus(World* world, int32_t n, float majorRadius, float minorRadius, MaterialKind kind,
                const PixelRGB* texture);
// The angle (degrees) by which buildTorus turns its profile for ring i of n: the ring's own angle
// 360 i / n plus 90.
float torusRingAngle(int32_t n, int32_t i);
// n >= 2: an open tube along y, rings from -height / 2 up in steps of height div n; 2 (n - 1)^2 faces.
void buildTube(World* world, int32_t n, float radius, int32_t height, MaterialKind kind, const PixelRGB* texture);

// ---------------------------------------------------------------------------------------------------
// Render pipeline
// ---------------------------------------------------------------------------------------------------

// Draws one frame of the World into target (laid out by ScreenGeometry) over what it holds: transform,
// cull, radix-sort back to front, rasterize; the glow sprites are added onto the same target.
void renderWorld(World* world, PixelRGB* target);

// viewMatrix := camera * rotation; viewPosition; projectVertices; normals and environment coordinates
// for the kinds that need them.
void transformMesh(Mesh* mesh, const Camera* camera);
// viewPosition := camera matrix * (position - camera position).
void computeViewPosition(Mesh* mesh, const Camera* camera);
// viewVertices := viewMatrix * vertices + viewPosition; screenPoints for the vertices with view z > 0.
void projectVertices(Mesh* mesh);
// Unnormalised face normals, and vertex normals as the mean of the normals of the faces using them.
void computeNormals(Mesh* mesh);
// viewNormals := viewMatrix * vertexNormals.
void rotateNormals(Mesh* mesh);
// envCoords := (trunc(128 - n.x * 128/|n|), trunc(128 + n.y * 128/|n|)) of the view normals.
void computeEnvCoords(Mesh* mesh);
// The culled faces and the glows in front of the camera, with their depth keys, then sortDrawList.
void buildDrawList(World* world);
// Four stable 8-bit radix passes: drawList ends in ascending unsigned key order.
void sortDrawList(World* world);
// One stable counting pass over key bits shift..shift+7 from source into destination.
void radixPass(int32_t shift, int32_t count, const DrawEntry* source, DrawEntry* destination);

// ---------------------------------------------------------------------------------------------------
// Triangle rasterizers: affine 16.16 scan conversion, clipped to ScreenGeometry; pixel (x, y) is
// target[rowStart[y] + x] and each span ends before its right edge.  Texture coordinates are texels,
// wrapped modulo 256.  A triangle with a corner beyond +-fixedPointLimit is not drawn.
// ---------------------------------------------------------------------------------------------------

// target pixel := texture[v][u].
void drawTexturedTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t u0,
                          int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2, const PixelRGB* texture,
                          PixelRGB* target);
// Each channel c of texture[v][u] becomes highlightTable[h][c] with h = highlightMap[t][s].
void drawHighlightedTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t u0,
                             int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2, int32_t s0, int32_t t0,
                             int32_t s1, int32_t t1, int32_t s2, int32_t t2, const PixelRGB* texture,
                             PixelRGB* target);

// [r * 256 + c] = max(0, trunc(255 - 2 sqrt((c - 128)^2 + (r - 128)^2))).
void buildHighlightMap();
// [h * 256 + c] = min(255, trunc(255 - 255 cos(h * 2pi / 1024)^exponent + c)).
void buildHighlightTable(float exponent);

// ---------------------------------------------------------------------------------------------------
// Glow sprites
// ---------------------------------------------------------------------------------------------------

// Appends a glow of colour letter ('w', 'r', 'g', 'b', 'y', 'p'; any other letter is never drawn).
void addGlow(World* world, char letter);
void setGlowPosition(GlowSprite* glow, float x, float y, float z);
// The six 256 x 256 pictures: a full disc of radius about 22 texels falling along a sine to 0 at 128.
void buildGlowImages();
// The glow's picture scaled to glowScale / depth reference pixels, centred on its projection, added
// with saturation by blitScaledAdditive.
void drawGlow(const Mesh* mesh, PixelRGB* destination);
