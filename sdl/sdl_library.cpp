// sdl_library.cpp — the SDL2 library loaded by the system's loader (sdl_open_posix.cpp or
// sdl_open_windows.cpp), its functions looked up once.
#include "sdl/sdl_library.h"

#include "sdl/sdl_open.h"

namespace {

template <class Function>
void bind(void* handle, Function& function, const char* name, SdlLibrary& sdl)
{
    function = reinterpret_cast<Function>(sdlFunction(handle, name));
    if (function == nullptr && sdl.error.empty()) {
        sdl.error = std::string(sdlLibraryName) + " has no " + name;
    }
}

SdlLibrary load()
{
    SdlLibrary sdl{};
    // The library is never closed: SDL's own threads run until the process ends.
    void* handle = sdlOpen(sdl.error);
    if (handle == nullptr) {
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
    bind(handle, sdl.SetMainReady, "SDL_SetMainReady", sdl);
    sdl.loaded = sdl.error.empty();
    if (sdl.loaded) {
        // The program's main is its own, not SDL2main's (SDL_MAIN_HANDLED): on Windows SDL refuses to
        // start until it is told so.
        sdl.SetMainReady();
    }
    return sdl;
}

}  // namespace

const SdlLibrary& sdlLibrary()
{
    static const SdlLibrary sdl = load();  // once, whichever thread comes first; the others wait
    return sdl;
}
