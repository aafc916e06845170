// light_spheres.cpp — a sphere interior lit by a second, moving sphere.
#include <algorithm>

#include "base/base.h"
#include "engine3d/engine3d.h"
#include "fpu/fpu.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"

LightSpheres lightSpheres;

namespace {

World* sphereWorld(const PixelRGB* texture)
{
    World* world = allocOrDieAs<World>(sizeof(World));
    createWorld(world);
    buildSphere(world, 16, 300.0f, MaterialKind::texturedInside, texture);
    return world;
}

}  // namespace

void initLightSpheres()
{
    // The light pattern repeats three times over the height, squeezed to a third.
    const PixelRGB* source = textures.introTextures[4];
    lightSpheres.lightTexture = allocOrDieAs<PixelRGB>(textureBytes);
    for (uint32_t y = 0; y < textureSide; ++y) {
        for (uint32_t x = 0; x < textureSide; ++x) {
            lightSpheres.lightTexture[y * textureSide + x] = source[(3 * y % textureSide) * textureSide + x] & 255;
        }
    }
    // Pixels the light world does not cover keep their light from earlier frames, and none before the
    // first: the buffer starts black, whatever memory the Arena hands out.
    lightSpheres.lightBuffer = allocOrDieAs<PixelRGB>(64000);
    std::fill_n(lightSpheres.lightBuffer, 16000, PixelRGB{0});
    lightSpheres.lightWorld = sphereWorld(lightSpheres.lightTexture);
    lightSpheres.colourWorld = sphereWorld(textures.introTextures[8]);
}

void placeLightCameras(int32_t t)
{
    const auto a = static_cast<float>(static_cast<long double>(t) / 4000.0f);
    const auto b = static_cast<float>(static_cast<long double>(a) * 2.121f);

    // The light's eye runs on an ellipse of half-axes 240 and 340, leaving the sphere near the ends of
    // its long axis.
    Camera* light = lightSpheres.lightWorld->camera;
    setCameraPosition(light, static_cast<float>(-240 * x87Sin(b)), 0.0f, static_cast<float>(340 * x87Cos(b)));
    setCameraTarget(light, 0.0f, static_cast<float>(50 * x87Cos(b)), 0.0f);
    setCameraRoll(light, static_cast<float>(static_cast<long double>(a) * 39));

    Camera* colour = lightSpheres.colourWorld->camera;
    setCameraPosition(colour, static_cast<float>(200 * x87Sin(a)), 0.0f, static_cast<float>(200 * x87Cos(a)));
    setCameraTarget(colour, 0.0f, static_cast<float>(50 * x87Cos(a)), 0.0f);
    setCameraRoll(colour, static_cast<float>(static_cast<long double>(a) * 25));
}

void drawLightSpheres(PixelRGB* target)
{
    placeLightCameras(demoTime());
    renderWorld(lightSpheres.colourWorld, target);
    renderWorld(lightSpheres.lightWorld, lightSpheres.lightBuffer);
    applyLightMap(target, lightSpheres.lightBuffer);
}

void applyLightMap(PixelRGB* target, const PixelRGB* light)
{
    // Only the light world draws into the buffer, so its values are blue levels; anything above 255
    // would index past the light table and is taken as full light.
    const uint8_t* table = colourTables.scaleTable;
    for (int32_t i = 0; i < screenGeometry.pixelCount; ++i) {
        const uint8_t* row = table + std::min<uint32_t>(light[i], 255) * 256;
        const PixelRGB p = target[i];
        target[i] = (p & 0xFF000000u) | static_cast<uint32_t>(row[p >> 16 & 255]) << 16 |
                    static_cast<uint32_t>(row[p >> 8 & 255]) << 8 | row[p & 255];
    }
}
