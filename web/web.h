// web.h — the web display: the emulated VGA in a web page's canvas, with the page's keys (the web
// build only; the page itself is web/page/).
#pragma once

#include "platform/pc.h"

// Its hooks, for main() to hand to platformStart.  The page plays the sound (through WebAudio) and
// shows the DOS console as the program prints it.
extern const BackendHooks webBackend;
