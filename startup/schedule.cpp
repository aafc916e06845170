// schedule.cpp — the script of the presentation: nine phases driven by the music's order.
//
// Every phase repeats its frame until, after a frame, musicOrder has reached the phase's limit; the
// test comes after the frame, so a phase shows at least one frame however late it begins.  The last
// phase has no limit: when the music wraps from order 23 back to 12 it simply goes on.
#include "display/display.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

namespace {

template <class Frame>
void runPhase(uint32_t limit, Frame frame)
{
    do {
        frame();
    } while (music.musicOrder < limit);
}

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

}  // namespace

void runSchedule()
{
    const std::array<TextBitmap, 5>& titles = titleSequence.titleBitmaps;
    PixelRGB* frame = displayState.frameBuffer;
    const PixelRGB* portrait = textures.introTextures[10];
    const PixelRGB* smallPortrait = textures.introTextures[11];

    // P1 stays on screen through all four titles: the later title phases upload nothing, and P2, filled
    // here, first reaches the screen when order 8 begins.
    fillShadePalette(paletteP1);
    uploadPalette();
    runPhase(2, [&] {
        drawTitleFrame(titles[0], frame);
        presentFrame(frame);
    });
    fillShadePalette(paletteP2);
    runPhase(4, [&] {
        drawTitleFrame(titles[1], frame);
        presentFrame(frame);
    });
    runPhase(6, [&] {
        drawTitleFrame(titles[2], frame);
        presentFrame(frame);
    });
    runPhase(8, [&] {
        drawTitleFrame(titles[3], frame);
        presentFrame(frame);
    });

    // The scenes draw over the previous frame; none of them clears it.  Phases 6, 7 and 9 reach the
    // screen with their palette through the flash upload of their first frame.
    startFlashes();  // a full flash as the first scene begins, as a frame on row 0 would give
    uploadPalette();
    runPhase(10, [&] {
        updateFlash(FlashReset::halfPattern);
        if (pictureRow(8)) {
            drawPicture(portrait, frame);
            presentFrame(frame);
        } else {
            drawSphereInterior(frame);
            presentIndexed(frame);
        }
        pollMusicPosition();
    });

    fillShadePalette(paletteP3);
    runPhase(12, [&] {
        updateFlash(FlashReset::halfPattern);
        drawLightSpheres(frame);
        presentFrame(frame);
    });

    fillShadePalette(paletteP4);
    runPhase(14, [&] {
        updateFlash(FlashReset::patternEdge);
        if (pictureRow(16)) {
            drawPicture(smallPortrait, frame);
        } else {
            drawTubeWorld(frame);
            drawGlowTorus(frame);
        }
        presentFrame(frame);
    });

    fillShadePalette(paletteP5);
    uploadPalette();
    runPhase(16, [&] {
        updateFlash(FlashReset::patternEdge);
        // After this frame's upload: the reversed shades show from the second frame of order 15 on.
        if (music.musicOrder > 14) {
            fillShadePalette(paletteP5r);
        }
        drawZoomLayers(frame);
        presentIndexed(frame);
        pollMusicPosition();
    });

    fillShadePalette(paletteP4);
    for (;;) {
        updateFlash(FlashReset::patternEdge);
        if (pictureRow(16)) {
            drawPicture(smallPortrait, frame);
        } else {
            drawTubeWorld(frame);
            drawWavingTorus(frame);
            // The title breathes over the 3D picture, its zoom read after the two 3D draws.
            drawTitleZoom(titles[4], finalTitleZoomValue(demoTime()), frame);
        }
        presentFrame(frame);
    }
}
