// terminal.h — the terminal display: the emulated screen shown in the terminal the program runs in, as
// half-block cells (terminal_encoder.h), with the keys it types on the keyboard port (terminal_input.h).
#pragma once

#include "platform/pc.h"

// Its hooks, for main() to hand to platformStart.  The terminal plays the sound and gives the console
// back to every signal that stops or ends the program.
extern const BackendHooks terminalBackend;
