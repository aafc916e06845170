// screen_setup.h — what the drawing routines need before a test or a benchmark can call them: the Arena,
// the colour tables, the 160 x 100 ScreenGeometry and a cleared FrameBuffer, as start-up leaves them.
#pragma once

#include <cstddef>

#include "display/display.h"
#include "startup/startup.h"

inline void setUpScreen()
{
    arenaInit(arenaArea(), arenaAreaSize);
    buildColourTables();
    initScreenGeometry();
    displayState.frameBuffer = allocArrayOrDie<PixelRGB>(frameWidth * frameHeight);
    clearFrame(displayState.frameBuffer, 0);
}
