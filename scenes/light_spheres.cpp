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

// Both eyes move with one angle a, a radian every 4000 units of demoTime.
constexpr float unitsPerRadian = 4000.0f;
// The colour eye circles the centre at radius 200, looking at a point of the axis that bobs 50 up and
// down, and rolls 25 degrees a radian.
constexpr int32_t colourEyeRadius = 200;
constexpr int32_t targetBob = 50;
constexpr int32_t colourRollPerRadian = 25;
// The light eye runs 2.121 times as fast on an ellipse of half-axes 240 (x) and 340 (z), leaving the
// sphere near the ends of its long axis, and rolls 39 degrees a radian of a.
constexpr float lightSpeed = 2.121f;
constexpr int32_t lightEllipseX = 240;
constexpr int32_t lightEllipseZ = 340;
constexpr int32_t lightRollPerRadian = 39;

World* sphereWorld(const PixelRGB* texture)
{
    World* world = allocArrayOrDie<World>(1);
    createWorld(world);
    buildSphere(world, 16, 300.0f, MaterialKind::texturedInside, texture);
    return world;
}

}  // namespace

void initLightSpheres()
{
    // The light pattern repeats three times over the height, squeezed to a third.
    const PixelRGB* source = textures.introTextures[4];
    PixelRGB* light = lightSpheres.lightTexture = allocArrayOrDie<PixelRGB>(texturePixels);
    forEachRowBand([=](uint32_t firstRow, uint32_t endRow) {
        for (uint32_t y = firstRow; y < endRow; ++y) {
            for (uint32_t x = 0; x < textureSide; ++x) {
                light[y * textureSide + x] = source[(3 * y % textureSide) * textureSide + x] & 255;
            }
        }
    });
    // Pixels the light world does not cover keep their light from earlier frames, and none before the
    // first: the buffer starts black, whatever memory the Arena hands out.
    lightSpheres.lightBuffer = allocArrayOrDie<PixelRGB>(frameWidth * frameHeight);
    std::fill_n(lightSpheres.lightBuffer, frameWidth * frameHeight, PixelRGB{0});
    lightSpheres.lightWorld = sphereWorld(lightSpheres.lightTexture);
    lightSpheres.colourWorld = sphereWorld(textures.introTextures[8]);
}

void placeLightCameras(int32_t t)
{
    const auto a = static_cast<float>(static_cast<Extended>(t) / unitsPerRadian);
    const auto b = static_cast<float>(static_cast<Extended>(a) * lightSpeed);

    Camera* light = lightSpheres.lightWorld->camera;
    setCameraPosition(light, static_cast<float>(-lightEllipseX * x87Sin(b)), 0.0f,
                      static_cast<float>(lightEllipseZ * x87Cos(b)));
    setCameraTarget(light, 0.0f, static_cast<float>(targetBob * x87Cos(b)), 0.0f);
    setCameraRoll(light, static_cast<float>(static_cast<Extended>(a) * lightRollPerRadian));

    Camera* colour = lightSpheres.colourWorld->camera;
    setCameraPosition(colour, static_cast<float>(colourEyeRadius * x87Sin(a)), 0.0f,
                      static_cast<float>(colourEyeRadius * x87Cos(a)));
    setCameraTarget(colour, 0.0f, static_cast<float>(targetBob * x87Cos(a)), 0.0f);
    setCameraRoll(colour, static_cast<float>(static_cast<Extended>(a) * colourRollPerRadian));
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
        target[i] = (p & 0xFF000000u) | mapChannels(p, row);
    }
}
