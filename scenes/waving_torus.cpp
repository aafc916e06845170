// waving_torus.cpp — an environment-mapped torus whose depth ripples with a sine wave along x.
#include "base/base.h"
#include "engine3d/engine3d.h"
#include "fpu/fpu.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"

WavingTorus wavingTorus;

void initWavingTorus()
{
    wavingTorus.displayTorus = allocOrDieAs<World>(sizeof(World));
    wavingTorus.restTorus = allocOrDieAs<World>(sizeof(World));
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
    const auto p = static_cast<float>(static_cast<long double>(t) / 1800.0f);
    // Every depth is rebuilt from the rest shape, so no error accumulates: a wave 2 pi * 73 long along x
    // scales it by 0.3 to 2.3, moving one radian every 1800 units.
    constexpr double depthBias = 1.3;
    for (int32_t i = 0; i < rest->vertexCount; ++i) {
        Vec3& v = display->vertices[i];
        v.z = static_cast<float>(
            (x87Sin(static_cast<long double>(v.x) / 73.0f + p) + depthBias) * rest->vertices[i].z);
    }
}

void placeWavingCamera(int32_t t)
{
    Camera* camera = wavingTorus.displayTorus->camera;
    const auto tf = static_cast<float>(t);
    // A circle of radius 650 at height -200; the target swings through the centre along (80, 155, 96).
    const auto a = static_cast<float>(static_cast<long double>(tf) / 4123.0f);
    setCameraPosition(camera, static_cast<float>(650 * x87Sin(a)), -200.0f, static_cast<float>(650 * x87Cos(a)));
    const auto b = static_cast<float>(static_cast<long double>(tf) / 3678.0f);
    setCameraTarget(camera, static_cast<float>(80 * x87Sin(b)), static_cast<float>(155 * x87Sin(b)),
                    static_cast<float>(96 * x87Sin(b)));
    setCameraRoll(camera, static_cast<float>(static_cast<long double>(tf) / 30.0f));
}

void drawWavingTorus(PixelRGB* target)
{
    waveTorus(demoTime());
    placeWavingCamera(demoTime());
    renderWorld(wavingTorus.displayTorus, target);
}
