// titles.cpp — the five title bitmaps, rendered once at start-up, and the frame of the title phases.
#include <algorithm>

#include "data/data.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "startup/startup.h"

TitleSequence titleSequence;

namespace {

constexpr int32_t titleHeight = 32;

struct TitleBlock {
    int32_t width;
    uint32_t pixels;  // the block taken from the Arena; the last is larger than its 448 x 32 pixels
};
// Blocks of 32768, 24576, 24576, 32768 and 65536 bytes.
constexpr std::array<TitleBlock, 5> titleBlocks = {{{256, 8192}, {192, 6144}, {192, 6144}, {256, 8192},
                                                    {448, 16384}}};

}  // namespace

void prepareTitles()
{
    // All five blocks are taken before any text is drawn: their places in the Arena are part of the
    // program's memory layout.
    for (size_t i = 0; i < titleBlocks.size(); ++i) {
        TextBitmap& bitmap = titleSequence.titleBitmaps[i];
        bitmap.width = titleBlocks[i].width;
        bitmap.height = titleHeight;
        bitmap.pixels = allocArrayOrDie<PixelRGB>(titleBlocks[i].pixels);
        // A title leaves column 0 and everything right of its last character black; the Arena clears
        // nothing, and a block freed by the scene set-ups may come back with old contents.
        std::fill_n(bitmap.pixels, titleBlocks[i].pixels, PixelRGB{0});
    }
    // The glyphs take their row length from ScreenGeometry.width.  Height stays 100, rowStart and
    // pixelCount keep the FrameBuffer's layout: only width is borrowed.
    for (size_t i = 0; i < titleBlocks.size(); ++i) {
        TextBitmap& bitmap = titleSequence.titleBitmaps[i];
        screenGeometry.width = bitmap.width;
        renderTextLine(titleTexts[i], 0, 0, bitmap.pixels);
    }
    screenGeometry.width = frameWidth;
}

void drawTitleFrame(const TextBitmap& title, PixelRGB* target)
{
    clearFrame(target, 0);
    drawTitleZoom(title, titleZoomValue(demoTime()), target);
}
