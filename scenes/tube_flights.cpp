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

}  // namespace

void initGlowTorus()
{
    World* world = allocOrDieAs<World>(sizeof(World));
    createWorld(world);
    buildTorus(world, 16, 400.0f, 150.0f, MaterialKind::texturedInside, textures.introTextures[4]);
    // The glows sit on a circle of radius 300 in the plane y = 0, inside the torus's tube (250 to 550
    // from the axis).  Their colours are draws 257 to 306 of the shared generator.
    for (int32_t i = 0; i < glowCount; ++i) {
        addGlow(world, glowLetters[nextRandom() % 6]);
        const auto angle = static_cast<float>(static_cast<long double>(i) * glowAngleStep);
        setGlowPosition(world->glows[i], static_cast<float>(300 * x87Sin(angle)), 0.0f,
                        static_cast<float>(300 * x87Cos(angle)));
    }
    tubeFlights.glowTorus = world;
}

void initTubeWorld()
{
    World* world = allocOrDieAs<World>(sizeof(World));
    createWorld(world);
    buildTube(world, 31, 300.0f, 2000, MaterialKind::highlightedInside, textures.introTextures[9]);
    tubeFlights.tubeWorld = world;
}

void placeTubeCamera(int32_t t, int32_t t2)
{
    Camera* camera = tubeFlights.tubeWorld->camera;
    const auto a = static_cast<float>(static_cast<long double>(t) / 1500.0f);
    // A circle of radius 290 about the axis, 10 inside the wall, looking at a point of the axis that
    // moves up and down by 50.
    setCameraPosition(camera, static_cast<float>(290 * x87Sin(a)), 0.0f, static_cast<float>(290 * x87Cos(a)));
    setCameraTarget(camera, 0.0f, static_cast<float>(50 * x87Cos(a)), 0.0f);
    setCameraRoll(camera, static_cast<float>(static_cast<long double>(t2) / 150.0f));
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
    const auto tf = static_cast<float>(t);
    const auto a = static_cast<float>(static_cast<long double>(tf) / 1100.0f);
    // A circle of radius 390 inside the torus's tube, one radian per 1100 units, looking one radian
    // further along it.
    setCameraPosition(camera, static_cast<float>(390 * x87Sin(a)), 0.0f, static_cast<float>(390 * x87Cos(a)));
    const auto tf2 = static_cast<float>(static_cast<long double>(tf) + 1100);
    const long double b = static_cast<long double>(tf2) / 1100.0f;
    setCameraTarget(camera, static_cast<float>(390 * x87Sin(b)), 0.0f, static_cast<float>(390 * x87Cos(b)));
    constexpr double rollSwing = 200.0;
    constexpr double rollWobble = 100.0;
    setCameraRoll(camera, static_cast<float>(x87Sin(static_cast<long double>(tf2) / 2000.0f) * rollSwing +
                                             x87Sin(static_cast<long double>(tf2) / 3000.0f) * rollWobble));
}

void drawGlowTorus(PixelRGB* target)
{
    placeTorusCamera(demoTime());
    renderWorld(tubeFlights.glowTorus, target);
}
