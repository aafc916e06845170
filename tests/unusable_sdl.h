// unusable_sdl.h — SDL2 as a broken installation leaves it: directories for LD_LIBRARY_PATH whose
// libSDL2-2.0.so.0 is found before the system's and cannot serve the program.
#pragma once

#include <string>
#include <vector>

#include "process.h"

struct UnusableSdl {
    struct Case {
        const char* what;
        std::string directory;
        const char* reason;  // in the window's refusal
    };
    TempDir notALibrary;
    std::vector<Case> cases;

    UnusableSdl()
    {
        std::ofstream(notALibrary.path / "libSDL2-2.0.so.0") << "not a library\n";
        cases = {{"a file that is not a library", notALibrary.path.string(), "libSDL2-2.0.so.0"},
                 {"a library without SDL's functions", KRADULF6_SDL2_IMPOSTOR,
                  "libSDL2-2.0.so.0 has no SDL_InitSubSystem"}};
    }
};
