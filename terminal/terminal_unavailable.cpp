// terminal_unavailable.cpp — the terminal of the web build: WebAssembly has no terminal of its own (the
// page shows the presentation, and node runs the recorder), so no option chooses it there.
#include "terminal/terminal_hooks.h"

const BackendHooks* terminalHooks()
{
    return nullptr;
}

std::string terminalCannotRun()
{
    return "the terminal is the native program's; the web build shows the presentation in its page (index.html)";
}
