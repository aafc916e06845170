// window.h — the window backend: the emulated VGA as a monitor showed it, in an SDL2 window.
#pragma once

#include "platform/pc.h"

// Its record, for app/'s table.  --window chooses it; the window plays the sound, and the console it
// leaves alone, so a signal has nothing of it to give back.
extern const Backend windowBackend;
