// schedule.cpp — the script of the presentation: phases driven by the music's order.
//
// Every phase repeats its frame until, after a frame, musicOrder has reached the phase's limit; the
// test comes after the frame, so a phase shows at least one frame however late it begins.
#include "display/display.h"
#include "music/music.h"
#include "startup/startup.h"

namespace {

void runTitlePhase(const TextBitmap& title, uint32_t limit)
{
    do {
        drawTitleFrame(title);
    } while (music.musicOrder < limit);
}

}  // namespace

void runSchedule()
{
    const std::array<TextBitmap, 5>& titles = titleSequence.titleBitmaps;
    // P1 stays on screen through all four titles: the later title phases upload nothing, and P2, filled
    // here, first reaches the screen when order 8 begins.
    fillShadePalette(paletteP1);
    uploadPalette();
    runTitlePhase(titles[0], 2);
    fillShadePalette(paletteP2);
    runTitlePhase(titles[1], 4);
    runTitlePhase(titles[2], 6);
    runTitlePhase(titles[3], 8);
    // Until the scene phases join, the last title keeps zooming.
    for (;;) {
        drawTitleFrame(titles[3]);
    }
}
