// tube_flights.cpp — the inside of a long open tube, and a torus with a ring of glows flown through.
#include "base/base.h"
#include "engine3d/engine3d.h"
#include "fpu/fpu.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"

TubeFlights tubeFlights;

namespace {

constexpr int32_t glowCount = 50;
constexpr float glowAngleStep = 0.12566371f;  // 2 pi / 50 in single precision
constexpr int32_t glowRingRadius = 300;

// The tube's eye circles the axis at radius 290, 10 inside the wall, a radian every 1500 units of
// demoTime, looking at a point of the axis that bobs 50 up and down; it rolls a degree every 150 units.
constexpr float tubeUnitsPerRadian = 1500.0f;
constexpr int32_t tubeEyeRadius = 290;
constexpr int32_t tubeTargetBob = 50;
constexpr float tubeUnitsPerRollDegree = 150.0f;

// The torus's eye circles at radius 390 inside the torus's tube, a radian every 1100 units, looking one
// radian further along; its roll is two sines of 200 and 100 degrees, a radian every 2000 and every
// 3000 units.
constexpr float torusUnitsPerRadian = 1100.0f;
constexpr int32_t torusEyeRadius = 390;
constexpr double rollSwing = 200.0;
constexpr float rollSwingUnitsPerRadian = 2000.0f;
constexpr double rollWobble = 100.0;
constexpr float rollWobbleUnitsPerRadian = 3000.0f;

}  // namespace

void initGlowTorus()
{
    World* world = allocArrayOrDie<World>(1);
    createWorld(world);
    buildTorus(world, 16, 400.0f, 150.0f, MaterialKind::texturedInside, textures.introTextures[4]);
    // The glows sit on a circle of radius 300 in the plane y = 0, inside the torus's tube (250 to 550
    // from the axis).  Their colours are draws 257 to 306 of the shared generator.
    for (int32_t i = 0; i < glowCount; ++i) {
        addGlow(world, glowLetters[nextRandom() % 6]);
        const auto angle = static_cast<float>(static_cast<Extended>(i) * glowAngleStep);
        setGlowPosition(world->glows[i], static_cast<float>(glowRingRadius * x87Sin(angle)), 0.0f,
                        static_cast<float>(glowRingRadius * x87Cos(angle)));
    }
    tubeFlights.glowTorus = world;
}

void initTubeWorld()
{
    World* world = allocArrayOrDie<World>(1);
    createWorld(world);
    buildTube(world, 31, 300.0f, 2000, MaterialKind::highlightedInside, textures.introTextures[9]);
    tubeFlights.tubeWorld = world;
}

void placeTubeCamera(int32_t t, int32_t t2)
{
    Camera* camera = tubeFlights.tubeWorld->camera;
    const auto a = static_cast<float>(static_cast<Extended>(t) / tubeUnitsPerRadian);
    setCameraPosition(camera, static_cast<float>(tubeEyeRadius * x87Sin(a)), 0.0f,
                      static_cast<float>(tubeEyeRadius * x87Cos(a)));
    setCameraTarget(camera, 0.0f, static_cast<float>(tubeTargetBob * x87Cos(a)), 0.0f);
    setCameraRoll(camera, static_cast<float>(static_cast<Extended>(t2) / tubeUnitsPerRollDegree));
}

void drawTubeWorld(PixelRGB* target)
{
    const int32_t t = demoTime();
    placeTubeCamera(t, demoTime());  // the roll reads the clock a second time
    renderWorld(tubeFlights.tubeWorld, target);
}

void placeTorusCamera(int32_t t)
{
    Camera* camera = tubeFlights.glowTorus->camera;
    const auto tf = toFloat(t);
    const auto a = static_cast<float>(static_cast<Extended>(tf) / torusUnitsPerRadian);
    setCameraPosition(camera, static_cast<float>(torusEyeRadius * x87Sin(a)), 0.0f,
                      static_cast<float>(torusEyeRadius * x87Cos(a)));
    // The time one radian on (1100 units; the float constant holds the whole number exactly).
    const auto tf2 = static_cast<float>(static_cast<Extended>(tf) + torusUnitsPerRadian);
    const Extended b = static_cast<Extended>(tf2) / torusUnitsPerRadian;
    setCameraTarget(camera, static_cast<float>(torusEyeRadius * x87Sin(b)), 0.0f,
                    static_cast<float>(torusEyeRadius * x87Cos(b)));
    setCameraRoll(camera,
                  static_cast<float>(x87Sin(static_cast<Extended>(tf2) / rollSwingUnitsPerRadian) * rollSwing +
                                     x87Sin(static_cast<Extended>(tf2) / rollWobbleUnitsPerRadian) * rollWobble));
}

void drawGlowTorus(PixelRGB* target)
{
    placeTorusCamera(demoTime());
    renderWorld(tubeFlights.glowTorus, target);
}
