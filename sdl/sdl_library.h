// sdl_library.h — the SDL2 library, loaded on first use, for the window (window/) and the sound output
// (sound/): a folder of its own so that neither needs the other for it.
//
// The executable does not link SDL2: the dynamic loader would map and relocate it and the fifty
// libraries below it (sound servers, X11, Wayland, D-Bus) before main, several milliseconds of every
// start, and the recorder and the tests' machine never call it.  The window and the sound output load
// it when they first need it and call it through this record; <SDL.h> still gives the types.
#pragma once

#include <SDL.h>

#include <string>

// The SDL2 functions the window (window/window.cpp) and the sound output (sound/audio.cpp) call.
struct SdlLibrary {
    bool loaded;        // every function below is there
    std::string error;  // why not, when !loaded: the loader's message or the missing function
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_ShowWindow) ShowWindow;
    decltype(&SDL_HideWindow) HideWindow;
    decltype(&SDL_RaiseWindow) RaiseWindow;
    decltype(&SDL_GetWindowFlags) GetWindowFlags;
    decltype(&SDL_SetWindowFullscreen) SetWindowFullscreen;
    decltype(&SDL_CreateRenderer) CreateRenderer;
    decltype(&SDL_DestroyRenderer) DestroyRenderer;
    decltype(&SDL_GetRendererOutputSize) GetRendererOutputSize;
    decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&SDL_RenderClear) RenderClear;
    decltype(&SDL_RenderCopy) RenderCopy;
    decltype(&SDL_RenderPresent) RenderPresent;
    decltype(&SDL_CreateTexture) CreateTexture;
    decltype(&SDL_DestroyTexture) DestroyTexture;
    decltype(&SDL_UpdateTexture) UpdateTexture;
    decltype(&SDL_PollEvent) PollEvent;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&SDL_TLSCleanup) TLSCleanup;
    decltype(&SDL_SetMainReady) SetMainReady;
};

// libSDL2-2.0.so.0 with its functions, loaded by the first call (on whichever thread makes it; later
// calls, from any thread, return the same record).  A library that cannot be loaded or lacks a
// function leaves the record !loaded: the window is refused and the sound stays silent.
const SdlLibrary& sdlLibrary();
