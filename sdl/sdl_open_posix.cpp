// sdl_open_posix.cpp — libSDL2 through dlopen.
#include "sdl/sdl_open.h"

#include <dlfcn.h>

// The soname the development package's link would have recorded: any SDL 2.0 of the system.
const char* const sdlLibraryName = "libSDL2-2.0.so.0";

void* sdlOpen(std::string& error)
{
    // RTLD_NOW: every relocation is done here, on the loading thread (at start-up the one that opens
    // the sound device), not at the first calls of the window's frames.  RTLD_LOCAL: SDL's names stay
    // out of the program's.
    void* handle = dlopen(sdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : std::string("cannot load ") + sdlLibraryName;
    }
    return handle;
}

void* sdlFunction(void* library, const char* name)
{
    return dlsym(library, name);
}
