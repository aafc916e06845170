// sdl_library.cpp — libSDL2 loaded with dlopen, its functions looked up once.
#include "sdl/sdl_library.h"

#include <dlfcn.h>

namespace {

// The soname the development package's link would have recorded: any SDL 2.0 of the system.
constexpr char libraryName[] = "libSDL2-2.0.so.0";

template <class Function>
void bind(void* handle, Function& function, const char* name, SdlLibrary& sdl)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr && sdl.error.empty()) {
        sdl.error = std::string(libraryName) + " has no " + name;
    }
}

SdlLibrary load()
{
    SdlLibrary sdl{};
    // RTLD_NOW: every relocation is done here, on the loading thread (at start-up the one that opens
    // the sound device), not at the first calls of the window's frames.  RTLD_LOCAL: SDL's names stay
    // out of the program's.  The library is never closed: SDL's own threads run until the process ends.
    void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        sdl.error = why != nullptr ? why : std::string("cannot load ") + libraryName;
        return sdl;
    }
    bind(handle, sdl.InitSubSystem, "SDL_InitSubSystem", sdl);
    bind(handle, sdl.QuitSubSystem, "SDL_QuitSubSystem", sdl);
    bind(handle, sdl.GetError, "SDL_GetError", sdl);
    bind(handle, sdl.SetHint, "SDL_SetHint", sdl);
    bind(handle, sdl.GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver", sdl);
    bind(handle, sdl.CreateWindow, "SDL_CreateWindow", sdl);
    bind(handle, sdl.DestroyWindow, "SDL_DestroyWindow", sdl);
    bind(handle, sdl.ShowWindow, "SDL_ShowWindow", sdl);
    bind(handle, sdl.HideWindow, "SDL_HideWindow", sdl);
    bind(handle, sdl.RaiseWindow, "SDL_RaiseWindow", sdl);
    bind(handle, sdl.GetWindowFlags, "SDL_GetWindowFlags", sdl);
    bind(handle, sdl.SetWindowFullscreen, "SDL_SetWindowFullscreen", sdl);
    bind(handle, sdl.CreateRenderer, "SDL_CreateRenderer", sdl);
    bind(handle, sdl.DestroyRenderer, "SDL_DestroyRenderer", sdl);
    bind(handle, sdl.GetRendererOutputSize, "SDL_GetRendererOutputSize", sdl);
    bind(handle, sdl.SetRenderDrawColor, "SDL_SetRenderDrawColor", sdl);
    bind(handle, sdl.RenderClear, "SDL_RenderClear", sdl);
    bind(handle, sdl.RenderCopy, "SDL_RenderCopy", sdl);
    bind(handle, sdl.RenderPresent, "SDL_RenderPresent", sdl);
    bind(handle, sdl.CreateTexture, "SDL_CreateTexture", sdl);
    bind(handle, sdl.DestroyTexture, "SDL_DestroyTexture", sdl);
    bind(handle, sdl.UpdateTexture, "SDL_UpdateTexture", sdl);
    bind(handle, sdl.PollEvent, "SDL_PollEvent", sdl);
    bind(handle, sdl.OpenAudioDevice, "SDL_OpenAudioDevice", sdl);
    bind(handle, sdl.PauseAudioDevice, "SDL_PauseAudioDevice", sdl);
    bind(handle, sdl.CloseAudioDevice, "SDL_CloseAudioDevice", sdl);
    bind(handle, sdl.TLSCleanup, "SDL_TLSCleanup", sdl);
    sdl.loaded = sdl.error.empty();
    return sdl;
}

}  // namespace

const SdlLibrary& sdlLibrary()
{
    static const SdlLibrary sdl = load();  // once, whichever thread comes first; the others wait
    return sdl;
}
