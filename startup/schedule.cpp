// schedule.cpp — the script of the presentation: nine phases driven by the music's order.
//
// Every phase repeats its frame until, after a frame, musicOrder has reached the phase's limit; the
// test comes after the frame, so a phase shows at least one frame however late it begins.  The last
// phase has no limit: when the music wraps from order 23 back to 12 it simply goes on.
//
// The show's progress is ShowState and what the frames leave in the palette, the flash and the music
// position; showFrame moves it on by one frame.  A frame the machine does not want shown (the show
// catching up with the moment it was asked to start at) takes every one of those steps and draws
// nothing.  That is exact because no frame reads the picture an earlier one left: every scene, title and
// flash picture covers all 16000 pixels of the frame (and the light spheres all of their light buffer).
#include "display/display.h"
#include "music/music.h"
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

ShowState show;

namespace {

// How a frame reaches the screen: presentFrame, which polls the music, or presentIndexed, which does
// not; and whether the schedule polls the music after it (phases 5 and 8, whatever their frame shows).
struct Shown {
    bool indices;
    bool pollAfter;
};
constexpr Shown colours{false, false};
constexpr Shown coloursThenPoll{false, true};
constexpr Shown indicesThenPoll{true, true};

// The row tests read musicRow as the last poll left it: the picture frames are rows 0 and 1 of every
// group of 8 (phase 5) or of 16 (phases 7 and 9).
bool pictureRow(uint32_t group)
{
    return (music.musicRow & (group - 1)) <= 1;
}

// A full-screen flash picture: the texture's top-left 160 x 100 texels.
void drawPicture(const PixelRGB* texture, PixelRGB* target)
{
    blitPicture(0, 0, textureSide, textureSide, texture, target);
}

// The steps of a phase before its first frame.
void beginPhase(uint32_t phase)
{
    switch (phase) {
    case 0:
        // P1 stays on screen through all four titles: the later title phases upload nothing, and P2,
        // filled when the first title ends, first reaches the screen when order 8 begins.
        fillShadePalette(paletteP1);
        uploadPalette();
        break;
    case 1: fillShadePalette(paletteP2); break;
    case 4:
        // Phases 6, 7 and 9 reach the screen with their palette through the flash upload of their
        // first frame.
        startFlashes();  // a full flash as the first scene begins, as a frame on row 0 would give
        uploadPalette();
        break;
    case 5: fillShadePalette(paletteP3); break;
    case 6: fillShadePalette(paletteP4); break;
    case 7:
        fillShadePalette(paletteP5);
        uploadPalette();
        break;
    case 8: fillShadePalette(paletteP4); break;
    default: break;
    }
}

// One frame of the phase: its state steps, and its picture into target unless target is nullptr.
Shown phaseFrame(uint32_t phase, PixelRGB* target)
{
    const std::array<TextBitmap, 5>& titles = titleSequence.titleBitmaps;
    switch (phase) {
    case 0:
    case 1:
    case 2:
    case 3:
        if (target != nullptr) {
            drawTitleFrame(titles[phase], target);
        }
        return colours;
    case 4:
        updateFlash(FlashReset::halfPattern);
        if (pictureRow(8)) {
            if (target != nullptr) {
                drawPicture(textures.introTextures[10], target);
            }
            return coloursThenPoll;
        }
        if (target != nullptr) {
            drawSphereInterior(target);
        }
        return indicesThenPoll;
    case 5:
        updateFlash(FlashReset::halfPattern);
        if (target != nullptr) {
            drawLightSpheres(target);
        }
        return colours;
    case 6:
        updateFlash(FlashReset::patternEdge);
        if (target != nullptr) {
            if (pictureRow(16)) {
                drawPicture(textures.introTextures[11], target);
            } else {
                drawTubeWorld(target);
                drawGlowTorus(target);
            }
        }
        return colours;
    case 7:
        updateFlash(FlashReset::patternEdge);
        // After this frame's upload: the reversed shades show from the second frame of order 15 on.
        if (music.musicOrder > 14) {
            fillShadePalette(paletteP5r);
        }
        if (target != nullptr) {
            drawZoomLayers(target);
        }
        return indicesThenPoll;
    default:
        updateFlash(FlashReset::patternEdge);
        if (target != nullptr) {
            if (pictureRow(16)) {
                drawPicture(textures.introTextures[11], target);
            } else {
                drawTubeWorld(target);
                drawWavingTorus(target);
                // The title breathes over the 3D picture, its zoom read after the two 3D draws.
                drawTitleZoom(titles[4], finalTitleZoomValue(demoTime()), target);
            }
        }
        return colours;
    }
}

}  // namespace

void showFrame()
{
    if (musicKitRestarted()) {
        show = {};
    }
    if (!show.phaseBegun) {
        beginPhase(show.phase);
        show.phaseBegun = true;
    }
    PixelRGB* frame = vgaFrameWanted() ? displayState.frameBuffer : nullptr;
    const Shown shown = phaseFrame(show.phase, frame);
    if (frame == nullptr) {
        passFrame(!shown.indices);
    } else if (shown.indices) {
        presentIndexed(frame);
    } else {
        presentFrame(frame);
    }
    if (shown.pollAfter) {
        pollMusicPosition();
    }
    if (show.phase + 1 < showPhases.size() && music.musicOrder >= showPhases[show.phase + 1].firstOrder) {
        ++show.phase;
        show.phaseBegun = false;
    }
}

void runSchedule()
{
    for (;;) {
        showFrame();
    }
}
