// bench_setup.h — what the drawing routines need before a benchmark can call them, as start-up leaves
// it: a fresh Arena, the colour tables, the 160 x 100 ScreenGeometry and a black FrameBuffer.
#pragma once

#include <algorithm>

#include "display/display.h"
#include "startup/startup.h"

inline void setUpDrawing()
{
    arenaInit(arenaArea(), arenaAreaSize);
    buildColourTables();
    initScreenGeometry();
    frameBuffer = allocOrDieAs<PixelRGB>(64000);
    std::fill_n(frameBuffer, 16000, PixelRGB{0});
}
