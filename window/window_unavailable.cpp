// window_unavailable.cpp — the window of the web build: WebAssembly has no SDL2 and no window of its own
// (the page shows the VGA screen in its canvas), so --window is refused there in one line.
#include "window/window_hooks.h"

const BackendHooks* windowHooks()
{
    return nullptr;
}

std::string windowCannotRun()
{
    return "--window is the native program's; the web build shows the presentation in its page (index.html)";
}
