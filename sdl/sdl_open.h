// sdl_open.h — the system's part of loading SDL2 (sdl_open_posix.cpp, sdl_open_windows.cpp), apart
// from the SDL record so that no system header meets SDL's names (<windows.h> defines CreateWindow).
#pragma once

#include <string>

// The library's name as the messages give it.
extern const char* const sdlLibraryName;

// The loaded library, or nullptr with the reason in `error`.
void* sdlOpen(std::string& error);

// The function `name` of the library, or nullptr.
void* sdlFunction(void* library, const char* name);
