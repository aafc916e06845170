// window_unavailable.cpp — the window where the build has no SDL2: the web build, where WebAssembly has
// none and no window of its own (the page shows the VGA screen in its canvas), and a native build
// configured without SDL2's headers.  --window is refused there in one line that says what to do.
#include "host/host.h"
#include "window/window_hooks.h"

const BackendHooks* windowHooks()
{
    return nullptr;
}

std::string windowCannotRun()
{
    if (hostWebAssembly) {
        return "--window is the native program's; the web build shows the presentation in its page (index.html)";
    }
    return "--window is not in this build, which was configured without SDL2's headers (libsdl2-dev brings them)";
}
