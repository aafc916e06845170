// terminal_backend.cpp — the terminal's record: its option and its settings.
#include <array>
#include <cstring>
#include <string>

#include "terminal/terminal.h"
#include "terminal/terminal_hooks.h"

// Turns the --color option into the setting that terminalStart copies when the backend starts, and
// ties option, usage text and hooks into one record. applyColour stores the mode and notes that it
// was given; finish uses that note to refuse the option when the terminal was not chosen. reset
// clears both, so it has to come before applyColour, and finish after it.
TerminalSettings terminalSettings;

namespace {

struct OptionsGiven {
    bool colour;
};
// Kept apart from the settings because "--color auto" stores the default value, which alone would
// not show that the option was given.
OptionsGiven given;

// Matching is exact, so "256" selects indexed256 but "Auto" gets the error text and changes
// nothing. An empty result means success; value must not be null, as strcmp reads it.
std::string applyColour(const char* value)
{
    struct Mode {
        const char* name;
        TerminalColours colours;
    };
    for (const Mode m : {Mode{"auto", TerminalColours::automatic}, Mode{"palette", TerminalColours::palette},
                         Mode{"truecolor", TerminalColours::trueColour}, Mode{"256", TerminalColours::indexed256}}) {
        if (std::strcmp(value, m.name) == 0) {
            terminalSettings.colours = m.colours;
            given.colour = true;
            return {};
        }
    }
    return "--color takes auto, palette, truecolor or 256";
}

const std::array options = {
    BackendOption{"color", "auto, palette, truecolor or 256", false, applyColour, "-W 'auto palette truecolor 256'",
                  R"roff(.BI \-\-color " mode"
How the terminal shows the 16 colours:
.RS
.TP
.B auto
(the default) palette mode where the terminal answers a colour query at start\-up
(xterm, kitty and VTE terminals do) or where it is tmux 3.3 or later, which keeps a palette for
each pane but answers no colour query (it names itself and its version in its answer to XTVERSION);
else 24\-bit colour where
.B COLORTERM
announces it, else the 256\-colour palette.
.TP
.B palette
The terminal's own 16 colours become the VGA's 16 attribute colours: they are set
(OSC 4) from the DAC whenever it changes, so a beat flash costs one short sequence instead of a
repaint.
They are reset (OSC 104) whenever the program stops or ends.
.TP
.B truecolor
24\-bit colour for every cell (and no palette mode).
.TP
.B 256
The nearest colours of the 256\-colour cube and grey ramp.
.RE
)roff"},
};

void reset()
{
    terminalSettings = {};
    given = {};
}

std::string finish(bool chosen)
{
    if (given.colour && !chosen) {
        return "--color belongs to the terminal";
    }
    return {};
}

}  // namespace

// The extern declaration in terminal.h gives this const object external linkage; without it the
// record would be local to this unit.
const Backend terminalBackend{
    .name = "terminal",
    .options = options,
    .usage = "kradulf6 [--color MODE]  show the presentation in this terminal (Escape or ] ends it)\n"
             "                                MODE: auto (the default), palette (the terminal's 16 colours\n"
             "                                set as the VGA's DAC), truecolor or 256\n",
    .reset = reset,
    .finish = finish,
    .hooks = terminalHooks,
    .cannotRun = terminalCannotRun,
};
