// window.h — the window display: the emulated VGA as a monitor showed it, in an SDL2 window.
#pragma once

#include "platform/pc.h"

// Its hooks, for main() to hand to platformStart.  The window plays the sound; the console it leaves
// alone, so a signal has nothing of it to give back.
extern const BackendHooks windowBackend;
