// terminal.h — the terminal backend: the emulated screen shown in the terminal the program runs in, as
// half-block cells (terminal_encoder.h), with the keys it types on the keyboard port (terminal_input.h).
#pragma once

#include "platform/pc.h"

// How the terminal shows colours (--color): palette mode where the terminal answers a colour query,
// else 24-bit colour where COLORTERM announces it, else the 256-colour palette; or one of them forced.
enum class TerminalColours { automatic, palette, trueColour, indexed256 };

struct TerminalSettings {
    TerminalColours colours = TerminalColours::automatic;
};
extern TerminalSettings terminalSettings;

// Its record, for app/'s table.  The terminal is shown without an option (the program's default, as the
// original ran from the DOS prompt); it plays the sound and gives the console back to every signal
// that stops or ends the program.
extern const Backend terminalBackend;
