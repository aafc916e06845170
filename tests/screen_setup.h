// screen_setup.h — what the drawing routines need before a test can call them: the Arena, the colour
// tables, the 160 x 100 ScreenGeometry and a cleared FrameBuffer, as start-up leaves them.
#pragma once

#include <cstddef>

#include "display/display.h"
#include "startup/startup.h"

inline void setUpScreen()
{
    arenaInit(arenaArea(), arenaAreaSize);
    buildColourTables();
    screenGeometry.width = frameWidth;
    screenGeometry.height = frameHeight;
    screenGeometry.pixelCount = frameWidth * frameHeight;
    for (int32_t i = 0; i < 200; ++i) {
        screenGeometry.rowStart[static_cast<size_t>(i)] = frameWidth * i;
    }
    frameBuffer = allocOrDieAs<PixelRGB>(64000);
    clearFrame(frameBuffer, 0);
}
