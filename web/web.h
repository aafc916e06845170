// web.h — the web backend: the emulated VGA in a web page's canvas, with the page's keys (the web
// build; the page itself is web/page/).
#pragma once

#include "platform/pc.h"

// Its record, for app/'s table.  The page is the web build's default, shown without an option; it plays
// the sound (through WebAudio) and shows the DOS console as the program prints it.
extern const Backend webBackend;
