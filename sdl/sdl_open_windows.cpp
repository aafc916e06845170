// sdl_open_windows.cpp — SDL2.dll from the program's own folder, or else the system's.  Never from the
// current directory or the PATH, which LoadLibrary's default search includes: a stray SDL2.dll beside a
// file the user opened would run as part of the program.
#include "sdl/sdl_open.h"

#include <windows.h>

#include <string>

const char* const sdlLibraryName = "SDL2.dll";

void* sdlOpen(std::string& error)
{
    // LOAD_LIBRARY_SEARCH_APPLICATION_DIR | SYSTEM32 for SDL2.dll and for the libraries it loads.
    constexpr DWORD search = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    HMODULE library = LoadLibraryExW(L"SDL2.dll", nullptr, search);
    if (library == nullptr) {
        const DWORD code = GetLastError();
        error = "cannot load SDL2.dll from the program's folder or the system's (Windows error " +
                std::to_string(code) + ")";
    }
    return reinterpret_cast<void*>(library);
}

void* sdlFunction(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
