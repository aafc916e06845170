// waving_torus.cpp — an environment-mapped torus whose depth ripples with a sine wave along x.
#include "base/base.h"
#include "engine3d/engine3d.h"
#include "fpu/fpu.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"

WavingTorus wavingTorus;

namespace {

// The eye circles the torus's axis at radius 650, 200 below it, a radian every 4123 units of demoTime,
// and rolls a degree every 30 units; the target swings through the centre along (80, 155, 96), a
// radian every 3678 units.
constexpr float eyeUnitsPerRadian = 4123.0f;
constexpr int32_t eyeRadius = 650;
constexpr float eyeHeight = -200.0f;
constexpr float unitsPerRollDegree = 30.0f;
constexpr float targetUnitsPerRadian = 3678.0f;
constexpr int32_t targetSwingX = 80;
constexpr int32_t targetSwingY = 155;
constexpr int32_t targetSwingZ = 96;

}  // namespace

void initWavingTorus()
{
    wavingTorus.displayTorus = allocArrayOrDie<World>(1);
    wavingTorus.restTorus = allocArrayOrDie<World>(1);
    createWorld(wavingTorus.displayTorus);
    createWorld(wavingTorus.restTorus);
    // A tube radius of 127 against a ring radius of 128: almost no hole.
    buildTorus(wavingTorus.displayTorus, 25, 128.0f, 127.0f, MaterialKind::environmentOutside,
               textures.introTextures[4]);
    buildTorus(wavingTorus.restTorus, 25, 128.0f, 127.0f, MaterialKind::hidden, textures.introTextures[4]);
    // The shading follows the wave: normals are recomputed every frame.
    wavingTorus.displayTorus->meshes[0]->dynamicNormals = 1;
}

void waveTorus(int32_t t)
{
    Mesh* display = wavingTorus.displayTorus->meshes[0];
    const Mesh* rest = wavingTorus.restTorus->meshes[0];
    const auto p = static_cast<float>(static_cast<Extended>(t) / 1800.0f);
    // Every depth is rebuilt from the rest shape, so no error accumulates: a wave 2 pi * 73 long along x
    // scales it by 0.3 to 2.3, moving one radian every 1800 units.
    constexpr double depthBias = 1.3;
    for (int32_t i = 0; i < rest->vertexCount; ++i) {
        Vec3& v = display->vertices[i];
        v.z = static_cast<float>(
            (x87Sin(static_cast<Extended>(v.x) / 73.0f + p) + depthBias) * rest->vertices[i].z);
    }
}

void placeWavingCamera(int32_t t)
{
    Camera* camera = wavingTorus.displayTorus->camera;
    const auto tf = toFloat(t);
    const auto a = static_cast<float>(static_cast<Extended>(tf) / eyeUnitsPerRadian);
    setCameraPosition(camera, static_cast<float>(eyeRadius * x87Sin(a)), eyeHeight,
                      static_cast<float>(eyeRadius * x87Cos(a)));
    const auto b = static_cast<float>(static_cast<Extended>(tf) / targetUnitsPerRadian);
    setCameraTarget(camera, static_cast<float>(targetSwingX * x87Sin(b)), static_cast<float>(targetSwingY * x87Sin(b)),
                    static_cast<float>(targetSwingZ * x87Sin(b)));
    setCameraRoll(camera, static_cast<float>(static_cast<Extended>(tf) / unitsPerRollDegree));
}

void drawWavingTorus(PixelRGB* target)
{
    waveTorus(demoTime());
    placeWavingCamera(demoTime());
    renderWorld(wavingTorus.displayTorus, target);
}
