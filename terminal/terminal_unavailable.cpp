// terminal_unavailable.cpp — the terminal of the web build, where WebAssembly has no terminal of its own
// (the page shows the presentation, and node runs the recorder), and of the Windows build, whose console
// answers none of the terminal's requests: no option chooses it there, and its check says what to use.
#include "host/host.h"
#include "terminal/terminal_hooks.h"

const BackendHooks* terminalHooks()
{
    return nullptr;
}

std::string terminalCannotRun()
{
    if (hostWindows) {
        return "the terminal is not built on Windows, whose console answers none of its requests (use --window, "
               "or --record DIR)";
    }
    return "the terminal is the native program's; the web build shows the presentation in its page (index.html)";
}
