// entry.cpp — the entry point, the fixed start-up order and the shutdown of the one way out.
#include <cstddef>

#include "data/data.h"
#include "display/display.h"
#include "fpu/fpu.h"
#include "music/music.h"
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

ProgramState program;

namespace {

// A DOS string: line feed before carriage return, then the "$" of the print service.
constexpr char creditLine[] = "kradulf6:random bagger door verscheidene botte lieden\n\r$";

}  // namespace

void initScreenDefaults()
{
    screenGeometry.pixelCount = screenGeometry.width * screenGeometry.height;
    // The first 256 draws of the program: the scene set-ups find the generator this far on.
    for (int i = 0; i < 256; ++i) {
        nextRandom();
    }
}

void initSystems()
{
    arenaInit(arenaArea(), arenaAreaSize);
    initScreenDefaults();
    buildColourTables();
    initTextureGenerator();
    generateFontTexture();
}

void programEntry()
{
    exitPath.shutdown = shutdownSystems;
    program.savedPspSelector = dosPspSelector();
    fpuInit();

    screenGeometry.width = frameWidth;
    screenGeometry.height = frameHeight;
    dosPrintString(creditLine);
    initSystems();
    generateIntroTextures();
    loadMusic(soundtrackModule().data(), static_cast<uint32_t>(soundtrackModule().size()), program.savedPspSelector);
    // The scene set-ups, in this order: it decides which draws of the shared random generator become
    // the glow colours (257..306) and which the zoom-layer offsets (307..314).
    initLightSpheres();
    initGlowTorus();
    initShadeEffects();
    initTubeWorld();
    initWavingTorus();
    initTextDisplay();
    fillShadePalette(paletteP0);
    uploadPalette();
    initScreenGeometry();
    displayState.frameBuffer = allocArrayOrDie<PixelRGB>(frameWidth * frameHeight);
    startMusic(0);
    prepareTitles();
    runSchedule();
}

void shutdownSystems()
{
    stopMusic();  // only if it ever played
    releaseTextureGenerator();
    biosSetVideoMode(3);  // the standard 80 x 25 console, 16-scanline characters again
}
