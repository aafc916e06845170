// engine.cpp — the engine-wide state and its one-time set-up.
#include "base/base.h"
#include "engine3d/internal.h"

// Holds the engine's shared state; initEngine allocates the highlight tables once but refills them
// on every call.
Engine3D engine3d;

namespace {

constexpr float highlightExponent = 0.85f;

}  // namespace

void initEngine()
{
    engine3d.glowScale = 25000.0f;
    // A null highlightMap marks the first call, so later calls keep the same blocks and glow
    // pictures.
    if (engine3d.highlightMap == nullptr) {
        engine3d.highlightMap = allocArrayOrDie<uint8_t>(65536);
        engine3d.highlightTable = allocArrayOrDie<uint8_t>(65536);
        engine3d.engineReady = 1;
        buildGlowImages();
    }
    buildHighlightMap();
    buildHighlightTable(highlightExponent);
}
