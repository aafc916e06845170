// backends.cpp — the table of the program's backends, the one place app/ learns of them.  Each build
// links every record; a backend the build leaves out has no hooks there, and its record says why.
#include <array>

#include "app/options.h"
#include "recorder/recorder.h"
#include "terminal/terminal.h"
#include "web/web.h"
#include "window/window.h"

namespace {

constexpr std::array table = {&terminalBackend, &windowBackend, &recorderBackend, &webBackend};

}  // namespace

std::span<const Backend* const> backendTable()
{
    return table;
}
