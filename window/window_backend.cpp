// window_backend.cpp — the window's record: the option that chooses it.  It has no settings.
#include <array>
#include <string>

#include "window/window.h"
#include "window/window_hooks.h"

namespace {

// The array's size is deduced from its entries. The help text is roff in a raw string, so
// backslash escapes such as \- reach the formatter unchanged.
const std::array options = {
    BackendOption{"window", nullptr, true, [](const char*) { return std::string(); }, nullptr,
                  R"roff(.B \-\-window
Show the presentation in a window, as a VGA monitor showed it:
720\(mu400 pixels of 9\-dot character cells, stretched to 4:3.
)roff"},
};

}  // namespace

// A namespace-scope const is internal by default; the extern declaration in window.h gives this
// one external linkage. It stores windowHooks uncalled.
const Backend windowBackend{
    .name = "window",
    .options = options,
    .usage = "kradulf6 --window          show it in a window, as a VGA monitor did (F11: full screen)\n",
    .reset = [] {},
    .finish = [](bool) { return std::string(); },
    .hooks = windowHooks,
    .cannotRun = windowCannotRun,
};
